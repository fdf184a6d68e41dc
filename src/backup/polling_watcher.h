/*
 * Holds the state of the polling thread: the last snapshot, the period between comparisons, and
 * the mutex and condition variable that let a stop cut the wait short.
 */
#pragma once

#include "backup/threaded_watcher.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The backend for platforms without a native one: compares snapshots of the tree's
// names, sizes and modification times at a fixed period.
class PollingWatcher : public ThreadedWatcher {
public:
    static constexpr std::chrono::milliseconds DEFAULT_PERIOD{1000};

    explicit PollingWatcher(std::chrono::milliseconds period = DEFAULT_PERIOD);
    ~PollingWatcher() override;

    void start() override;

    struct Entry {
        bool is_directory = false;
        qint64 size = 0;
        qint64 mtime_ms = 0;
        bool operator==(const Entry &other) const
        {
            return is_directory == other.is_directory && size == other.size && mtime_ms == other.mtime_ms;
        }
        // Entry serves as a hash key when moves are paired, so the hash must use the same fields
        // as operator==.
        friend size_t qHash(const Entry &entry, size_t seed = 0)
        {
            return qHashMulti(seed, entry.is_directory, entry.size, entry.mtime_ms);
        }
    };
    using Snapshot = QHash<QString, Entry>;  // path -> entry

private:
    void body() override;
    void wake() override;

    Snapshot take_snapshot() const;
    void add_folder(const QString &folder, Snapshot &snapshot) const;
    void report_differences(const Snapshot &before, const Snapshot &after);

    const std::chrono::milliseconds period_;
    std::mutex wake_mutex_;
    std::condition_variable woken_;
    // Written by start() before the thread is launched and by body() afterwards, so it needs no
    // lock.
    Snapshot snapshot_;
};
