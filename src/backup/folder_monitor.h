#pragma once

#include "backup/backup_worker.h"
#include "backup/folder_change_handler.h"
#include "backup/recursive_watcher.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// Watches one folder with its sub-folders while monitoring runs. Its thread only
// starts the watcher and waits for stop; every change is filtered on the GUI thread
// in handle_file_change (temporary names, one accepted event per path per second).
class FolderMonitor : public QThread {
    Q_OBJECT

public:
    // Monotonic time, so a wall clock set back cannot hold back events.
    using Clock = std::function<std::chrono::nanoseconds()>;
    using WatcherFactory = std::function<std::unique_ptr<RecursiveWatcher>()>;

    // The worker is not owned; once it is deleted it counts as one whose thread ended.
    explicit FolderMonitor(const QString &folder_path, QPointer<BackupWorker> backup_worker = nullptr,
                           QObject *parent = nullptr);
    // Stops the watcher and waits for the thread, so neither outlives the object.
    ~FolderMonitor() override;

    const QString &folder_path() const { return folder_path_; }

    // False for an existing folder (a link to one too); otherwise the name rule.
    static bool is_temp_file(const QString &file_path);

    // Stops and joins the watcher and reports it; only the first call does anything.
    // Callable from the GUI thread and the monitor thread. Does not wait for the thread.
    void stop();

    // Seams for tests; set before start.
    void set_watcher_factory(WatcherFactory factory);
    void set_clock(Clock clock);

public slots:
    // The change filter, on the GUI thread.
    void handle_file_change(const QString &path, const QString &change_type);

signals:
    void file_changed(const QString &path, const QString &change_type);
    void status(const QString &text);
    void file_created();
    // Changes went unreported (the watcher's queue overflowed, a repeat within the
    // debounce time was dropped, or a folder was renamed with its files). A linked worker is asked for a backup
    // already; a window whose monitor has no worker can connect this to its own.
    void events_lost();

protected:
    void run() override;

private slots:
    void handle_events_lost();
    void handle_watch_problem(const QString &message);
    // The watcher ended by itself: so does the monitor, and its thread after it.
    void handle_watch_ended(const QString &message);

private:
    void start_watcher();
    // Clears running, then stops and joins the watcher when one was made.
    void halt_watcher();
    void request_backup_if_running();

    const QString folder_path_;
    const QPointer<BackupWorker> backup_worker_;
    std::atomic<bool> running_{true};
    std::atomic<bool> stopped_{false};
    // The thread waits on these for stop, so it ends at once.
    std::mutex stop_mutex_;
    std::condition_variable stop_wake_;
    WatcherFactory watcher_factory_;
    Clock clock_;

    // Guards making and starting the watcher against stop's stopping and joining it.
    std::mutex observer_mutex_;
    // The watcher once made, for stop to cut short its set-up without the mutex.
    std::atomic<RecursiveWatcher *> made_observer_{nullptr};
    // Declared before observer_ so the watcher goes first and never calls a dead handler.
    std::unique_ptr<FolderChangeHandler> event_handler_;
    std::unique_ptr<RecursiveWatcher> observer_;

    // GUI thread only: the monotonic time of each path's last accepted event.
    QHash<QString, std::chrono::nanoseconds> last_event_time_;
};
