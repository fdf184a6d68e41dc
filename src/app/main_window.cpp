#include "app/main_window.h"

#include "app/app_icon.h"
#include "app/settings.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "base/dialog_runner.h"
#include "base/logging.h"
#include "base/settings_map.h"
#include "history/ui/dialog_placement.h"
#include "i18n/language_file.h"
#include "i18n/translations.h"

#include <QCloseEvent>
#include <QIcon>
#include <QSettings>
#include <QTimer>

#include <exception>

MainWindow::MainWindow()
{
    try {
        construct();
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        logger().error(QStringLiteral("Error initializing MainWindow: ") + reason);
        show_message(MessageKind::Critical, nullptr, translate("initialization_error"),
                     translate("failed_initialize", {reason}));
        stop_threads();
        throw;
    }
}

MainWindow::~MainWindow() { stop_threads(); }

void MainWindow::place_on_screen() { place_dialog(this, QRect(100, 100, 1000, 700)); }

void MainWindow::construct()
{
    load_language_setting();
    setWindowTitle(translate("title"));
    place_on_screen();
    try {
        const QString icon = app_icon_path();
        if (!icon.isEmpty())
            setWindowIcon(QIcon(icon));
    } catch (const std::exception &e) {
        logger().error(QStringLiteral("Error setting window icon: ") + QString::fromUtf8(e.what()));
    }

    settings = std::make_unique<QSettings>(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    config = std::make_shared<SettingsMap>(default_settings());
    is_monitor_running = false;
    load_settings();
    validate_settings();

    last_monitored_folder = settings->value(LAST_MONITORED_FOLDER_KEY, QString()).toString();
    const QString source = config->value(SOURCE_FOLDER_KEY).toString();
    folder_changed = !source.isEmpty() && source != last_monitored_folder;

    init_ui();
    if (auto_start_applies()) {
        // No worker exists yet, so this monitor holds none; the window's change
        // handler asks the worker made below for backups.
        init_folder_monitor();
        // A stored folder gone from the disk starts no monitor: the page must not say it watches.
        is_monitor_running = monitor && monitor->isRunning();
        set_monitor_look(is_monitor_running ? MonitorLook::RunningAutoStarted : MonitorLook::Stopped);
    }
    if (config->value(AUTO_START_MONITOR_KEY).toBool() && !source.isEmpty()
        && !config->value(BACKUP_FOLDER_KEY).toString().isEmpty())
        init_backup_worker_reported();  // a backup folder that cannot be listed must not end the program

    update_backup_history_timer = std::make_unique<QTimer>();
    connect(update_backup_history_timer.get(), &QTimer::timeout, this, &MainWindow::update_backup_history);
    update_backup_history_timer->start(5000);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window goes at once, before the store's flush, which may wait behind a run's
    // flush to the same disk; a run in progress ends at its next file, and the program
    // ends once the worker's thread has.
    hide();
    stop_threads(ThreadWait::Later);
    if (update_backup_history_timer)
        update_backup_history_timer->stop();
    const QString source = config->value(SOURCE_FOLDER_KEY).toString();
    if (!source.isEmpty())
        settings->setValue(LAST_MONITORED_FOLDER_KEY, source);
    save_settings();
    // One flush after both writes, so nothing of the close waits for the store's destructor.
    settings->sync();
    event->accept();
}

void MainWindow::stop_threads(ThreadWait wait)
{
    if (monitor) {
        monitor->stop();
        // Its thread ends right after stop; the object must not go before it.
        if (wait == ThreadWait::Now)
            monitor->wait();
        is_monitor_running = false;
    }
    if (!backup_worker)
        return;
    // A run in progress ends at its next file and reports no completion. What it left,
    // and a request not yet taken, the next start finds without a copy of their state
    // and copies.
    if (wait == ThreadWait::Now)
        backup_worker->stop();
    else
        backup_worker->request_stop();
}

void MainWindow::load_settings() { read_stored_settings(*settings, *config); }

void MainWindow::save_settings() { write_settings(*config, *settings); }

void MainWindow::validate_settings()
{
    const QString source = config->value(SOURCE_FOLDER_KEY).toString();
    const QString backup = config->value(BACKUP_FOLDER_KEY).toString();
    if (!is_backup_inside_source(source, backup))
        return;
    config->set_value(SOURCE_FOLDER_KEY, QString());
    config->set_value(BACKUP_FOLDER_KEY, QString());
    settings->remove(SOURCE_FOLDER_KEY);
    settings->remove(BACKUP_FOLDER_KEY);
    // No parent: the window is not shown yet.
    show_message(MessageKind::Warning, nullptr, translate("invalid_settings"), translate("source_backup_same"));
}
