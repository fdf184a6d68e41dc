#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

#include <atomic>

// A stop asked of work on another thread. The work looks at it between its steps and
// sleeps on it, so the stop cuts a sleep short instead of waiting it out.
class StopFlag {
public:
    // From any thread; lasts.
    void request();
    bool requested() const { return requested_; }
    // Sleeps for ms, or until the stop; true when stopped.
    bool sleep_for(qint64 ms);

private:
    std::atomic<bool> requested_{false};
    QMutex mutex_;
    QWaitCondition woken_;
};
