#include "main_window.h"

#include "backup_worker.h"
#include "dialog_runner.h"
#include "error_text.h"
#include "folder_monitor.h"
#include "logging.h"
#include "settings_map.h"
#include "timestamp_folders.h"
#include "translations.h"

#include <QFileInfo>
#include <QPointer>

void MainWindow::init_backup_worker()
{
    const QString source = config->value(QStringLiteral("source_folder")).toString();
    const QString backup = config->value(QStringLiteral("backup_folder")).toString();
    if (source.isEmpty() || backup.isEmpty())
        return;

    bool pending_full_backup = false;
    bool pending_request = false;
    std::optional<RecordedFiles> handed_over_times;
    if (backup_worker) {
        pending_full_backup = backup_worker->need_full_backup;
        backup_worker->stop();  // returns once a run in progress has finished
        // Its thread has ended, so its flag and times stay as they are. Fresh times would
        // hide a change it had not yet copied (a request not served, a copy that failed)
        // until the file changed again.
        if (backup_worker_source == source) {
            pending_request = backup_worker->force_backup;
            handed_over_times = backup_worker->file_mod_times();
        }
    }
    // Listed before the old worker is let go: a folder that cannot be listed leaves it in
    // place, with what it still owes, for the next attempt.
    const bool earlier_runs = QFileInfo::exists(backup) && !list_timestamp_folders(backup).isEmpty();

    backup_worker = std::make_unique<BackupWorker>(config);
    backup_worker_source.clear();
    BackupWorker *worker = backup_worker.get();
    // Every report crosses from the worker's thread into the GUI thread.
    connect(worker, &BackupWorker::progress, this, &MainWindow::update_progress, Qt::QueuedConnection);
    connect(worker, &BackupWorker::status, this, &MainWindow::update_status, Qt::QueuedConnection);
    connect(worker, &BackupWorker::backed_up, this, &MainWindow::handle_backed_up, Qt::QueuedConnection);
    connect(worker, &BackupWorker::notification, this, &MainWindow::show_notification, Qt::QueuedConnection);
    connect(worker, &QThread::finished, this, &MainWindow::on_backup_worker_finished, Qt::QueuedConnection);
    connect(worker, &BackupWorker::error_occurred, this, &MainWindow::show_backup_error, Qt::QueuedConnection);

    // Earlier runs in this backup folder: the user has had a first backup, so runs notify.
    worker->initial_backup_complete = earlier_runs;

    if (folder_changed || pending_full_backup) {
        // Nothing recorded, so even an incremental first run copies every file.
        worker->need_full_backup = true;
    } else if (handed_over_times) {
        worker->need_full_backup = false;
        for (auto time = handed_over_times->cbegin(); time != handed_over_times->cend(); ++time)
            worker->record_mod_time(time.key(), time.value());
    } else {
        worker->need_full_backup = false;
        worker->record_current_mod_times(source);
    }
    if (pending_request)
        worker->request_backup();
    backup_worker_source = source;
    worker->start();
}

bool MainWindow::init_backup_worker_reported()
{
    try {
        init_backup_worker();
        return true;
    } catch (...) {
        const QString reason = current_error_text();
        logger().error(QStringLiteral("Error starting backup worker: ") + reason);
        append_status(translate("emit_backup_error", {reason}));
        return false;
    }
}

void MainWindow::init_folder_monitor()
{
    const QString source = config->value(QStringLiteral("source_folder")).toString();
    if (source.isEmpty() || !QFileInfo::exists(source))
        return;
    try {
        // Not running is fine: the window's own requests reach whichever worker runs.
        monitor = std::make_unique<FolderMonitor>(source, QPointer<BackupWorker>(backup_worker.get()));
        FolderMonitor *made = monitor.get();
        connect(made, &FolderMonitor::file_changed, this, &MainWindow::handle_file_change);
        connect(made, &FolderMonitor::file_created, this, &MainWindow::update_file_browser_on_create);
        connect(made, &FolderMonitor::file_changed, this, &MainWindow::request_file_browser_refresh);
        connect(made, &FolderMonitor::status, this, &MainWindow::update_status);
        connect(made, &FolderMonitor::events_lost, this, &MainWindow::request_backup_for_lost_events);
        // Emitted on the monitor's thread; the pointer tells a replaced monitor's end apart.
        connect(made, &QThread::finished, this,
                [this, ended = QPointer<FolderMonitor>(made)] { handle_monitor_ended(ended.data()); },
                Qt::QueuedConnection);
        made->start();
    } catch (...) {
        const QString reason = current_error_text();
        logger().error(translate("log_error_starting_folder_monitor", {reason}));
        show_message(MessageKind::Critical, this, translate("error"), translate("failed_initialize", {reason}));
    }
}

void MainWindow::request_backup_for_lost_events()
{
    if (config->value(QStringLiteral("source_folder")).toString().isEmpty()
        || config->value(QStringLiteral("backup_folder")).toString().isEmpty())
        return;
    if (backup_worker && backup_worker->isRunning())
        backup_worker->request_backup();
}

void MainWindow::handle_monitor_ended(const FolderMonitor *ended)
{
    // Stop Monitor, a folder choice and a reset have shown the stopped look already.
    if (!ended || ended != monitor.get() || !is_monitor_running)
        return;
    is_monitor_running = false;
    set_monitor_look(MonitorLook::Stopped);
}
