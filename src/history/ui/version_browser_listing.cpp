/*
 * Fills the list and versions in the same order, then previews the first row.
 */
#include "history/ui/version_browser.h"

#include <QListWidget>

void VersionBrowser::load_versions()
{
    version_list->clear();
    versions = file_versions(backup_folder, source_folder, file_path);
    for (const VersionEntry &version : std::as_const(versions))
        version_list->addItem(version.timestamp);

    if (!versions.isEmpty()) {
        // With no versions nothing is selected and the preview stays empty.
        version_list->setCurrentRow(0);
        show_version(version_list->currentItem(), nullptr);
    }
}
