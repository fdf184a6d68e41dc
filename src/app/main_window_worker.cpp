#include "app/main_window.h"

#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "backup/timestamp_folders.h"
#include "base/dialog_runner.h"
#include "base/error_text.h"
#include "base/logging.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>

void MainWindow::init_backup_worker(bool full_backup_due)
{
    const QString source = config->value(SOURCE_FOLDER_KEY).toString();
    const QString backup = config->value(BACKUP_FOLDER_KEY).toString();
    if (source.isEmpty() || backup.isEmpty())
        return;

    if (backup_worker)
        backup_worker->stop();  // a run in progress ends at its next file
    // Listed before the old worker is let go: a folder that cannot be listed leaves it in
    // place, with what it still owes, for the next attempt.
    const bool earlier_runs = QFileInfo::exists(backup) && !list_timestamp_folders(backup).isEmpty();

    auto worker = std::make_unique<BackupWorker>(config);
    // Every report crosses from the worker's thread into the GUI thread.
    connect(worker.get(), &BackupWorker::progress, this, &MainWindow::update_progress, Qt::QueuedConnection);
    connect(worker.get(), &BackupWorker::status, this, &MainWindow::update_status, Qt::QueuedConnection);
    connect(worker.get(), &BackupWorker::backed_up, this, &MainWindow::handle_backed_up, Qt::QueuedConnection);
    connect(worker.get(), &BackupWorker::notification, this, &MainWindow::show_notification, Qt::QueuedConnection);
    connect(worker.get(), &QThread::finished, this, &MainWindow::on_backup_worker_finished, Qt::QueuedConnection);
    connect(worker.get(), &BackupWorker::error_occurred, this, &MainWindow::show_backup_error, Qt::QueuedConnection);
    connect(worker.get(), &BackupWorker::full_backup_completed, this, &MainWindow::on_full_backup_completed,
            Qt::QueuedConnection);

    // Earlier runs in this backup folder: the user has had a first backup, so runs notify.
    worker->initial_backup_complete = earlier_runs;
    // A full backup or a request the old worker had not begun; what it had copied the
    // new one finds in the backup folder itself.
    if (backup_worker)
        worker->take_over(*backup_worker);
    if (folder_changed || full_backup_due)
        worker->need_full_backup = true;
    // On the worker's own thread: walking a large tree must not hold up the window.
    worker->look_at_files_on_start();
    backup_worker = std::move(worker);
    backup_worker->start();
}

void MainWindow::on_full_backup_completed(const QString &source)
{
    // A reset since has cleared the folders and everything the store said of them.
    if (config->value(SOURCE_FOLDER_KEY).toString().isEmpty())
        return;
    settings->setValue(LAST_MONITORED_FOLDER_KEY, source);
    settings->sync();
}

bool MainWindow::init_backup_worker_reported(bool full_backup_due)
{
    try {
        init_backup_worker(full_backup_due);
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
    const QString source = config->value(SOURCE_FOLDER_KEY).toString();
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
        connect(
            made, &QThread::finished, this,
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
    if (config->value(SOURCE_FOLDER_KEY).toString().isEmpty() || config->value(BACKUP_FOLDER_KEY).toString().isEmpty())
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
