#pragma once

#include "backup/recursive_watcher.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// What the backends share: the scheduled folder, one delivering thread, and a stop
// flag checked before every handler call.
class ThreadedWatcher : public RecursiveWatcher {
public:
    void schedule(WatchEventHandler *handler, const QString &folder, bool recursive) override;
    void stop() override;
    void join() override;
    void abandon_start() override { stop_requested_ = true; }

protected:
    ThreadedWatcher() = default;
    // Derived destructors call stop() and join() first: the thread uses their members.
    ~ThreadedWatcher() override;

    // Throws std::logic_error when nothing was scheduled or the thread already runs.
    void check_startable() const;
    // Runs body() on the delivering thread; an exception that leaves body is logged
    // and ends the watch.
    void launch();
    virtual void body() = 0;
    // Logs that the watched folder was deleted or moved away and ends the watch; body()
    // returns after it.
    void report_folder_gone();
    // Makes a blocked body() look at stop_requested() at once.
    virtual void wake() = 0;

    bool stop_requested() const { return stop_requested_; }
    // Calls the handler unless stop was asked for; a throwing handler is logged.
    void deliver(const std::function<void(WatchEventHandler &)> &call);

    const QString &folder() const { return folder_; }
    bool recursive() const { return recursive_; }

private:
    // Said in plain words: the monitor would otherwise look as if it still ran.
    void end_watch(const QString &problem);

    WatchEventHandler *handler_ = nullptr;
    QString folder_;
    bool recursive_ = true;
    std::atomic<bool> stop_requested_{false};
    std::mutex deliver_mutex_;
    std::thread thread_;
};
