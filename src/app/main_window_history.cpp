#include "app/main_window.h"

#include "base/settings_map.h"
#include "history/ui/version_browser_opening.h"

#include <QListWidgetItem>

// A double-click in Recent Changes opens the versions of the file its line names.
void MainWindow::show_file_history(QListWidgetItem *item)
{
    if (!item)
        return;
    show_version_history_of_line(this, item->text(), config->value(SOURCE_FOLDER_KEY).toString(),
                                 config->value(BACKUP_FOLDER_KEY).toString());
}

// A double-click in the file browser opens the versions of the entry of that name.
void MainWindow::show_file_history_from_browser(QListWidgetItem *item)
{
    if (!item)
        return;
    QString entry_path;
    if (all_files) {
        for (const FileBrowserEntry &entry : *all_files) {
            if (entry.name == item->text()) {
                entry_path = entry.path;
                break;
            }
        }
    }
    show_version_history_of_row(this, item->text(), entry_path, config->value(SOURCE_FOLDER_KEY).toString(),
                                config->value(BACKUP_FOLDER_KEY).toString());
}
