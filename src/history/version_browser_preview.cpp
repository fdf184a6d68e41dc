#include "version_browser.h"

#include "document_text.h"
#include "file_read_error.h"
#include "latest_text_task.h"
#include "line_view.h"
#include "text_file.h"
#include "translations.h"

#include <QListWidget>

#include <exception>

void VersionBrowser::show_version(QListWidgetItem *current, QListWidgetItem *)
{
    if (!current || versions.isEmpty())
        return;
    const int row = version_list->row(current);
    if (row < 0 || row >= versions.size())
        return;
    // Opening selects the newest row and previews it once more: one read of it is enough.
    if (row == pending_row_ && preview_task_->pending())
        return;
    // Another copy's text must not stand under this selection while it is read.
    preview->setPlainText(QString());
    pending_row_ = row;
    preview_task_->run([path = versions[row].path] { return preview_text(path); });
}

bool VersionBrowser::preview_pending() const { return preview_task_->pending(); }

QString VersionBrowser::preview_text(const QString &path)
{
    try {
        const QString extension = file_extension(path).toLower();
        if (const std::optional<DocumentKind> kind = document_kind_of_extension(extension))
            return document_text(*kind, path, DocumentTextUse::Preview);
        if (is_text_extension(extension))
            return read_utf8_text_file(path);
        return translate("unsupported_format");  // not opened, so this shows even for a copy removed since
    } catch (const std::exception &failure) {
        return translate("error_reading_file", {failure_description(failure)});
    }
}
