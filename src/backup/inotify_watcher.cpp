#include "backup/inotify_watcher.h"

#if defined(__linux__)

#include "base/logging.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// IN_ATTRIB too: touch and time-keeping copies change a file without a write.
constexpr uint32_t WATCH_MASK = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
                                | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// The two halves of a rename are queued together; a lone half older than this was a move out.
constexpr std::chrono::milliseconds MOVE_PAIRING_WAIT(50);
constexpr size_t READ_BUFFER_SIZE = 64 * 1024;

// The same joining rule as join_path, on the file system's bytes.
std::string join_native(const std::string &folder, const char *name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool is_within(const std::string &path, const std::string &top)
{
    return path.compare(0, top.size(), top) == 0 && (path.size() == top.size() || path[top.size()] == '/');
}

QString error_text(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString limit_advice()
{
    return QStringLiteral("Raise the system setting fs.inotify.max_user_watches (for example: "
                          "sysctl fs.inotify.max_user_watches=524288) and start the monitor again.");
}

[[noreturn]] void fail_to_watch(const QString &folder, const QString &reason)
{
    throw std::runtime_error(
        QStringLiteral("Cannot watch the folder %1: %2").arg(folder, reason).toLocal8Bit().toStdString());
}

}  // namespace

InotifyWatcher::InotifyWatcher() = default;

InotifyWatcher::~InotifyWatcher()
{
    stop();
    join();
    if (inotify_fd_ >= 0)
        close(inotify_fd_);
    if (wake_fd_ >= 0)
        close(wake_fd_);
}

void InotifyWatcher::start()
{
    check_startable();
    root_ = QFile::encodeName(folder()).toStdString();
    inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd_ < 0) {
        const int error = errno;
        fail_to_watch(folder(), error == EMFILE ? QStringLiteral("the system limit on inotify instances was "
                                                                 "reached; raise fs.inotify.max_user_instances.")
                                                : error_text(error));
    }
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd_ < 0)
        fail_to_watch(folder(), error_text(errno));

    const WalkResult walk = watch_tree(root_, false, true);
    if (walk.top_error)
        fail_to_watch(folder(),
                      walk.top_error == ENOSPC
                          ? QStringLiteral("the system limit on watched folders was reached. ") + limit_advice()
                          : error_text(walk.top_error));
    start_problems_ = walk_problems(walk);
    launch();
}

void InotifyWatcher::wake()
{
    if (wake_fd_ < 0)
        return;
    const uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
        // Only a full counter fails, and that already wakes the thread.
    }
}

void InotifyWatcher::body()
{
    for (const QString &problem : start_problems_)
        deliver_problem(problem);
    start_problems_.clear();
    while (!stop_requested() && !root_gone_) {
        pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (poll(fds, 2, pending_wait_ms()) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN)
            read_events();
        else if (fds[0].revents)
            throw std::runtime_error("the inotify descriptor failed");
        flush_pending_moves(false);
    }
}

void InotifyWatcher::read_events()
{
    alignas(inotify_event) char buffer[READ_BUFFER_SIZE];
    const ssize_t length = read(inotify_fd_, buffer, sizeof buffer);
    if (length < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return;
        throw std::runtime_error(std::string("reading inotify events: ") + std::strerror(errno));
    }
    for (const char *at = buffer; at < buffer + length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(at);
        handle_event(event->mask, event->wd, event->cookie, event->len ? event->name : "");
        at += sizeof(inotify_event) + event->len;
    }
}

void InotifyWatcher::handle_event(uint32_t mask, int wd, uint32_t cookie, const char *name)
{
    if (mask & IN_Q_OVERFLOW) {
        recover_from_overflow();
        return;
    }
    const auto found = watched_.find(wd);
    if (found == watched_.end()) {
        if (*name != '\0')
            note_detached_event(wd);
        return;
    }
    if (mask & IN_IGNORED) {
        watched_.erase(found);
        return;
    }
    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && found->second == root_) {
        // Wherever the folder went, its events would carry paths it no longer has.
        unwatch(std::exchange(watched_, {}));
        root_gone_ = true;
        report_folder_gone();
        return;
    }
    // Events about a watched folder itself come again, by name, from its parent's watch.
    if (*name == '\0')
        return;
    const std::string path = join_native(found->second, name);
    const bool is_directory = mask & IN_ISDIR;
    if (mask & (IN_CREATE | IN_MOVED_TO))
        settle_moves_from(path);
    if (mask & IN_CREATE)
        arrived(path, is_directory);
    else if (mask & (IN_MODIFY | IN_ATTRIB))
        deliver_event(&WatchEventHandler::on_modified, path, is_directory);
    else if (mask & IN_DELETE)
        deliver_event(&WatchEventHandler::on_deleted, path, is_directory);
    else if (mask & IN_MOVED_FROM)
        pending_moves_.push_back({cookie, path, is_directory, std::chrono::steady_clock::now(),
                                  is_directory ? detach_tree(path) : Watches{}});
    else if (mask & IN_MOVED_TO)
        handle_moved_to(path, cookie, is_directory);
}

// A new folder is watched before it is listed, so a file written into it at once
// is either seen by the listing or reported by the new watch.
void InotifyWatcher::arrived(const std::string &path, bool is_directory)
{
    deliver_event(&WatchEventHandler::on_created, path, is_directory);
    if (is_directory && recursive())
        deliver_problems(walk_problems(watch_tree(path, true, false)));
}

void InotifyWatcher::handle_moved_to(const std::string &path, uint32_t cookie, bool is_directory)
{
    const auto from = std::find_if(pending_moves_.begin(), pending_moves_.end(),
                                   [cookie](const PendingMove &move) { return move.cookie == cookie; });
    if (from == pending_moves_.end()) {
        arrived(path, is_directory);
        return;
    }
    const PendingMove move = std::move(*from);
    pending_moves_.erase(from);
    deliver_event(&WatchEventHandler::on_moved, move.path, is_directory, path);
    // A folder renamed before its watch was added has none to carry over.
    if (is_directory && recursive() && !reattach(move, path))
        deliver_problems(walk_problems(watch_tree(path, true, false)));
    if (move.events_missed)
        deliver([](WatchEventHandler &handler) { handler.on_events_lost(); });
}

void InotifyWatcher::flush_pending_moves(bool all)
{
    const auto now = std::chrono::steady_clock::now();
    while (!pending_moves_.empty() && (all || now - pending_moves_.front().since >= MOVE_PAIRING_WAIT)) {
        const PendingMove move = std::move(pending_moves_.front());
        pending_moves_.erase(pending_moves_.begin());
        moved_out(move);
    }
}

// A rename's two halves come with no event of that folder between them, so a name taken
// again was moved out; its deletion must come before what took its place.
void InotifyWatcher::settle_moves_from(const std::string &path)
{
    for (auto move = pending_moves_.begin(); move != pending_moves_.end();) {
        if (move->path == path) {
            const PendingMove left = std::move(*move);
            move = pending_moves_.erase(move);
            moved_out(left);
        } else {
            ++move;
        }
    }
}

void InotifyWatcher::moved_out(const PendingMove &move)
{
    // Left the tree: its watches would go on reporting stale in-tree paths.
    unwatch(move.watches);
    deliver_event(&WatchEventHandler::on_deleted, move.path, move.is_directory);
}

int InotifyWatcher::pending_wait_ms() const
{
    if (pending_moves_.empty())
        return -1;
    const auto waited = std::chrono::steady_clock::now() - pending_moves_.front().since;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(MOVE_PAIRING_WAIT - waited);
    return std::max<int>(0, int(left.count()));
}

// Lost events can hide any change: the watches are made to match the tree again, and
// the handler is told so that a backup scan finds the changed files.
void InotifyWatcher::recover_from_overflow()
{
    logger().warning(QStringLiteral("The file-system event queue overflowed while watching %1; some changes "
                                    "were not reported. The folder watches are set up again and a backup "
                                    "of changed files is requested.")
                         .arg(folder()));
    flush_pending_moves(true);
    const Watches before = std::exchange(watched_, {});
    const WalkResult walk = watch_tree(root_, false, true);
    unwatch(before);
    deliver_problems(walk_problems(walk));
    deliver([](WatchEventHandler &handler) { handler.on_events_lost(); });
}

InotifyWatcher::WalkResult InotifyWatcher::watch_tree(const std::string &top, bool report, bool follow_top)
{
    WalkResult result;
    watch_folder(top, report, follow_top, true, result);
    return result;
}

void InotifyWatcher::watch_folder(const std::string &folder, bool report, bool follow, bool is_top, WalkResult &result)
{
    if (stop_requested())
        return;
    const int wd = watched_.size() >= watch_limit_
                       ? (errno = ENOSPC, -1)
                       : inotify_add_watch(inotify_fd_, folder.c_str(), WATCH_MASK | (follow ? 0 : IN_DONT_FOLLOW));
    if (wd < 0) {
        note_failure(folder, errno, is_top, result);
        return;
    }
    watched_[wd] = folder;
    if (!recursive())
        return;
    DIR *listing = opendir(folder.c_str());
    if (!listing) {
        note_failure(folder, errno, is_top, result);
        return;
    }
    std::vector<std::string> subfolders;
    while (const dirent *entry = readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // Links are never followed: a link to a folder is reported as an entry of its own.
        bool is_directory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status;
            is_directory = fstatat(dirfd(listing), name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        std::string path = join_native(folder, name);
        if (report)
            deliver_event(&WatchEventHandler::on_created, path, is_directory);
        if (is_directory)
            subfolders.push_back(std::move(path));
    }
    closedir(listing);
    for (const std::string &subfolder : subfolders)
        watch_folder(subfolder, report, false, false, result);
}

void InotifyWatcher::note_failure(const std::string &folder, int error, bool is_top, WalkResult &result)
{
    if (is_top)
        result.top_error = error;
    if (error == ENOSPC) {
        ++result.limit_failures;
    } else if (error != ENOENT && error != ENOTDIR) {
        // A folder that vanished while it was walked needs no watch; anything else is reported.
        if (result.other_failures++ == 0)
            result.first_failure = to_text(folder) + QStringLiteral(" (") + error_text(error) + u')';
    }
}

QStringList InotifyWatcher::walk_problems(const WalkResult &result)
{
    QStringList problems;
    if (result.limit_failures && !limit_reported_) {
        limit_reported_ = true;
        problems << QStringLiteral("The system limit on watched folders was reached: %1 folders under %2 "
                                   "(and the folders inside them) are not watched, so changes in them will "
                                   "not be noticed. ")
                            .arg(QString::number(result.limit_failures), folder())
                        + limit_advice();
    }
    if (result.other_failures)
        problems << QStringLiteral("%1 folders under %2 cannot be watched, so changes in them will not be "
                                   "noticed; the first is %3.")
                        .arg(QString::number(result.other_failures), folder(), result.first_failure);
    for (const QString &problem : problems)
        logger().error(problem);
    return problems;
}

void InotifyWatcher::deliver_problems(const QStringList &problems)
{
    for (const QString &problem : problems)
        deliver_problem(problem);
}

void InotifyWatcher::deliver_problem(const QString &message)
{
    deliver([&message](WatchEventHandler &handler) { handler.on_watch_problem(message); });
}

InotifyWatcher::Watches InotifyWatcher::detach_tree(const std::string &top)
{
    Watches detached;
    for (auto watch = watched_.begin(); watch != watched_.end();) {
        if (is_within(watch->second, top)) {
            detached.insert(*watch);
            watch = watched_.erase(watch);
        } else {
            ++watch;
        }
    }
    return detached;
}

bool InotifyWatcher::reattach(const PendingMove &move, const std::string &to)
{
    for (const auto &[wd, path] : move.watches)
        watched_.emplace(wd, to + path.substr(move.path.size()));
    return !move.watches.empty();
}

void InotifyWatcher::unwatch(const Watches &watches)
{
    for (const auto &[wd, path] : watches)
        if (!watched_.count(wd))
            inotify_rm_watch(inotify_fd_, wd);
}

// Such an event came after the folder left its place, so its path is wrong; if the move
// turns out to be a rename inside the tree, a backup scan finds what it was about.
void InotifyWatcher::note_detached_event(int wd)
{
    for (PendingMove &move : pending_moves_)
        if (move.watches.count(wd))
            move.events_missed = true;
}

void InotifyWatcher::deliver_event(void (WatchEventHandler::*call)(const WatchEvent &), const std::string &path,
                                   bool is_directory, const std::string &dest)
{
    const WatchEvent event{to_text(path), dest.empty() ? QString() : to_text(dest), is_directory};
    deliver([&](WatchEventHandler &handler) { (handler.*call)(event); });
}

// Paths keep the folder's text exactly as it was given; only the part below it is decoded.
QString InotifyWatcher::to_text(const std::string &path) const
{
    return folder() + QFile::decodeName(QByteArray(path.data() + root_.size(), int(path.size() - root_.size())));
}

#endif
