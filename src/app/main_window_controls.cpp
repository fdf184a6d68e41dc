#include "main_window.h"

#include "folder_monitor.h"

#include <QListWidgetItem>

// The folder choosers, Start Monitor, Backup Now and the version history of a
// Recent Changes line or a file browser row are not wired to the monitor, the
// worker and the dialogs yet: these slots only give the widgets something to
// connect to.
void MainWindow::select_source_folder() {}
void MainWindow::start_monitor() {}
void MainWindow::select_backup_folder() {}
void MainWindow::manual_backup() {}
void MainWindow::show_file_history(QListWidgetItem *) {}
void MainWindow::show_file_history_from_browser(QListWidgetItem *) {}

void MainWindow::stop_monitor()
{
    if (!monitor || !monitor->isRunning())
        return;
    monitor->stop();
    is_monitor_running = false;
    set_monitor_look(MonitorLook::Stopped);
}
