#pragma once

#include "backup/threaded_watcher.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The Linux backend: one inotify watch per folder of the tree (inotify itself is
// not recursive), read by one thread that also waits on a wake-up descriptor.
class InotifyWatcher : public ThreadedWatcher {
public:
    InotifyWatcher();
    ~InotifyWatcher() override;

    void start() override;

    // Seam for tests: adding a watch beyond this many fails as at the system limit.
    void limit_watches_for_testing(size_t limit) { watch_limit_ = limit; }

private:
    using Watches = std::unordered_map<int, std::string>;  // watch descriptor -> folder path
    struct PendingMove {
        uint32_t cookie;
        std::string path;
        bool is_directory;
        std::chrono::steady_clock::time_point since;
        // A moved folder's watches, kept apart until the move is paired, so that neither
        // its events under the old path nor the unwatching of a folder that left touch
        // what takes its place.
        Watches watches;
        bool events_missed = false;  // events of those watches came and were dropped
    };
    struct WalkResult {
        int top_error = 0;  // errno of the walk's first folder, 0 when it is watched
        int limit_failures = 0;
        int other_failures = 0;
        QString first_failure;  // path and error text of the first other failure
    };

    void body() override;
    void wake() override;

    void read_events();
    void handle_event(uint32_t mask, int wd, uint32_t cookie, const char *name);
    void arrived(const std::string &path, bool is_directory);
    void handle_moved_to(const std::string &path, uint32_t cookie, bool is_directory);
    void flush_pending_moves(bool all);
    void settle_moves_from(const std::string &path);
    void moved_out(const PendingMove &move);
    int pending_wait_ms() const;
    void recover_from_overflow();

    // Adds watches to top and, when recursive, every folder below it, each before it
    // is listed; with report set every entry found is reported as created.
    WalkResult watch_tree(const std::string &top, bool report, bool follow_top);
    void watch_folder(const std::string &folder, bool report, bool follow, bool is_top, WalkResult &result);
    void note_failure(const std::string &folder, int error, bool is_top, WalkResult &result);
    // The plain-words lines a walk's failures call for, already logged.
    QStringList walk_problems(const WalkResult &result);
    void deliver_problems(const QStringList &problems);
    Watches detach_tree(const std::string &top);
    // False when the move carried no watch.
    bool reattach(const PendingMove &move, const std::string &to);
    // Removes the watches unless a walk has taken them up again meanwhile.
    void unwatch(const Watches &watches);
    // Marks the move whose kept-apart watches an event came from.
    void note_detached_event(int wd);

    void deliver_event(void (WatchEventHandler::*call)(const WatchEvent &), const std::string &path, bool is_directory,
                       const std::string &dest = {});
    void deliver_problem(const QString &message);
    QString to_text(const std::string &path) const;

    std::string root_;
    int inotify_fd_ = -1;
    int wake_fd_ = -1;
    Watches watched_;
    std::vector<PendingMove> pending_moves_;
    QStringList start_problems_;  // found by start(), reported from the thread
    bool limit_reported_ = false;
    bool root_gone_ = false;  // the watch has ended
    size_t watch_limit_ = SIZE_MAX;
};
