#include "app/main_window.h"

#include "app/settings.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "base/dialog_runner.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QLineEdit>
#include <QListWidgetItem>

void MainWindow::select_source_folder()
{
    const QString folder = choose_folder(this, translate("select_folder_to_monitor"));
    if (folder.isEmpty())
        return;
    // Backing up a tree into itself copies earlier backups on every run, and each
    // copy is a change that starts the next run, until the disk is full.
    if (is_backup_inside_source(folder, config->value(BACKUP_FOLDER_KEY).toString())) {
        show_message(MessageKind::Warning, this, translate("invalid_location"), translate("backup_inside_source"));
        return;
    }
    const bool changed = folder != last_monitored_folder;

    source_folder_input->setText(folder);
    config->set_value(SOURCE_FOLDER_KEY, folder);
    save_settings();

    if (monitor) {
        monitor->stop();
        is_monitor_running = false;
        set_monitor_look(MonitorLook::Stopped);
    }
    if (backup_worker)
        backup_worker->stop();  // a run in progress ends at its next file
    // Still the old folder_changed and the stopped worker, so a full backup it had due
    // passes on. A failure is reported; the folder is in use all the same.
    const BackupWorker *old_worker = backup_worker.get();
    init_backup_worker_reported(changed);
    // No new worker (no backup folder yet): the stopped one carries it to the next.
    if (changed && backup_worker && backup_worker.get() == old_worker)
        backup_worker->need_full_backup = true;

    last_monitored_folder = folder;
    folder_changed = changed;
    update_file_browser();
}

void MainWindow::select_backup_folder()
{
    const QString folder = choose_folder(this, translate("select_backup_folder"));
    if (folder.isEmpty())
        return;
    if (is_backup_inside_source(config->value(SOURCE_FOLDER_KEY).toString(), folder)) {
        show_message(MessageKind::Warning, this, translate("invalid_location"), translate("backup_inside_source"));
        return;
    }

    backup_folder_input->setText(folder);
    config->set_value(BACKUP_FOLDER_KEY, folder);
    save_settings();
    update_backup_history();

    // The new worker takes over a full backup the old one had pending.
    init_backup_worker_reported();
}

void MainWindow::start_monitor()
{
    if (monitor && monitor->isRunning())
        return;
    if (config->value(SOURCE_FOLDER_KEY).toString().isEmpty()) {
        show_message(MessageKind::Warning, this, translate("warning"), translate("please_select_folder"));
        return;
    }
    // First the worker, so the monitor made next holds a running one.
    const bool worker_was_running = backup_worker && backup_worker->isRunning();
    if (!worker_was_running && !init_backup_worker_reported())
        return;
    init_folder_monitor();
    // Running only when a thread watches: a folder gone from the disk, or one that could
    // not be watched, leaves the look as it was.
    if (monitor && monitor->isRunning()) {
        is_monitor_running = true;
        set_monitor_look(MonitorLook::RunningStarted);
        // Nothing watched while the monitor was stopped; a new worker looks at the files
        // on its start, a running one needs a run to copy what changed meanwhile.
        if (worker_was_running)
            backup_worker->request_backup();
    }
}

void MainWindow::stop_monitor()
{
    if (!monitor || !monitor->isRunning())
        return;
    monitor->stop();
    is_monitor_running = false;
    set_monitor_look(MonitorLook::Stopped);
}

void MainWindow::manual_backup()
{
    if (config->value(SOURCE_FOLDER_KEY).toString().isEmpty()
        || config->value(BACKUP_FOLDER_KEY).toString().isEmpty()) {
        show_message(MessageKind::Warning, this, translate("warning"), translate("set_folders_first"));
        return;
    }
    if (!backup_worker || !backup_worker->isRunning()) {
        show_message(MessageKind::Warning, this, translate("warning"), translate("backup_worker_not_running"));
        return;
    }
    backup_worker->request_full_backup();
}

void MainWindow::on_backup_worker_finished() { append_status(translate("backup_worker_stopped")); }

void MainWindow::show_backup_error(const QString &error)
{
    // The worker retries every few seconds and logs each error in the status log; a
    // new box for each would pile up over the window.
    if (backup_error_box_open)
        return;
    backup_error_box_open = true;
    show_message_nonblocking(MessageKind::Critical, this, translate("backup_error"), error,
                             [this] { backup_error_box_open = false; });
}
