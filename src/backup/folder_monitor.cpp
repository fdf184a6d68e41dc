#include "backup/folder_monitor.h"

#include "backup/backup_rules.h"
#include "base/error_text.h"
#include "base/logging.h"
#include "i18n/translations.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr std::chrono::nanoseconds DEBOUNCE = std::chrono::seconds(1);

std::chrono::nanoseconds monotonic_now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// A "modified" event for a name that does not exist: the kernel reports an unnamed file
// (O_TMPFILE, as our own copies are written) under a made-up "#<inode>" name, and a
// file deleted or moved on since has its own event. Neither is a change of this name.
bool names_nothing(const QString &path, const QString &change_type)
{
    struct stat info;
    return change_type == QLatin1String("modified") && ::lstat(QFile::encodeName(path).constData(), &info) != 0
           && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

FolderMonitor::FolderMonitor(const QString &folder_path, QPointer<BackupWorker> backup_worker, QObject *parent)
    : QThread(parent), folder_path_(folder_path), backup_worker_(std::move(backup_worker)),
      watcher_factory_([] { return make_recursive_watcher(); }), clock_(monotonic_now)
{
}

FolderMonitor::~FolderMonitor()
{
    // Quietly: no status line from an object being destroyed.
    if (!stopped_.exchange(true))
        halt_watcher();
    wait();
}

void FolderMonitor::set_watcher_factory(WatcherFactory factory) { watcher_factory_ = std::move(factory); }

void FolderMonitor::set_clock(Clock clock) { clock_ = std::move(clock); }

bool FolderMonitor::is_temp_file(const QString &file_path)
{
    if (QFileInfo(file_path).isDir())
        return false;
    return ::is_temp_file(file_path);
}

void FolderMonitor::run()
{
    try {
        emit status(translate("starting_monitor_for", {folder_path_}));
        start_watcher();
        std::unique_lock<std::mutex> lock(stop_mutex_);
        stop_wake_.wait(lock, [this] { return !running_; });
    } catch (...) {
        emit status(QStringLiteral("Error in monitor thread: ") + current_error_text());
    }
    stop();
}

void FolderMonitor::start_watcher()
{
    std::lock_guard<std::mutex> lock(observer_mutex_);
    if (stopped_)
        return;
    event_handler_ = std::make_unique<FolderChangeHandler>();
    connect(event_handler_.get(), &FolderChangeHandler::file_changed, this, &FolderMonitor::handle_file_change);
    connect(event_handler_.get(), &FolderChangeHandler::events_lost, this, &FolderMonitor::handle_events_lost);
    connect(event_handler_.get(), &FolderChangeHandler::watch_problem, this, &FolderMonitor::handle_watch_problem);
    connect(event_handler_.get(), &FolderChangeHandler::watch_ended, this, &FolderMonitor::handle_watch_ended);
    observer_ = watcher_factory_();
    observer_->schedule(event_handler_.get(), folder_path_, true);
    made_observer_ = observer_.get();
    // A stop that came before made_observer_ was set has not seen it: cut short here.
    if (!running_)
        observer_->abandon_start();
    observer_->start();
}

void FolderMonitor::stop()
{
    if (stopped_.exchange(true))
        return;
    try {
        halt_watcher();
        emit status(translate("emit_Stopped_monitoring", {folder_path_}));
    } catch (...) {
        logger().error(QStringLiteral("Error stopping monitor: ") + current_error_text());
    }
}

void FolderMonitor::halt_watcher()
{
    {
        std::lock_guard<std::mutex> lock(stop_mutex_);
        running_ = false;
    }
    stop_wake_.notify_all();
    // A set-up walk of a large tree holds the mutex; it gives up instead of finishing.
    if (RecursiveWatcher *starting = made_observer_)
        starting->abandon_start();
    std::lock_guard<std::mutex> lock(observer_mutex_);
    if (observer_) {
        observer_->stop();
        observer_->join();
    }
}

void FolderMonitor::handle_file_change(const QString &path, const QString &change_type)
{
    try {
        if (is_temp_file(path) || names_nothing(path, change_type))
            return;
        const std::chrono::nanoseconds now = clock_();
        const auto last = last_event_time_.constFind(path);
        const bool seen_before = last != last_event_time_.constEnd();
        if (seen_before && now - *last < DEBOUNCE) {
            // Not listed again, but the content may have changed since the last run began:
            // the incremental scan must look, or the file's last version would wait for
            // some later change.
            if (change_type == QLatin1String("modified") || change_type == QLatin1String("created"))
                handle_events_lost();
            return;
        }
        if (!seen_before)
            emit file_created();
        last_event_time_.insert(path, now);
        emit file_changed(path, change_type);
        emit status(translate("emit_Detected_change", {change_type, path}));
        if (change_type == QLatin1String("modified") || change_type == QLatin1String("created"))
            request_backup_if_running();
    } catch (...) {
        logger().error(translate("log_error_handling_file_change", {current_error_text()}));
    }
}

// Lost events may hide any change, so the worker's incremental scan has to look.
void FolderMonitor::handle_events_lost()
{
    try {
        request_backup_if_running();
        emit events_lost();
    } catch (...) {
        logger().error(translate("log_error_handling_file_change", {current_error_text()}));
    }
}

void FolderMonitor::handle_watch_problem(const QString &message)
{
    try {
        emit status(message);
    } catch (...) {
        logger().error(translate("log_error_handling_file_change", {current_error_text()}));
    }
}

void FolderMonitor::handle_watch_ended(const QString &message)
{
    handle_watch_problem(message);
    stop();
}

void FolderMonitor::request_backup_if_running()
{
    BackupWorker *worker = backup_worker_.data();
    if (worker && worker->isRunning())
        worker->request_backup();
}
