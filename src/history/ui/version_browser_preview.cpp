#include "history/ui/version_browser.h"

#include "base/error_text.h"
#include "history/document_text.h"
#include "history/text_file.h"
#include "history/ui/latest_text_task.h"
#include "history/ui/line_view.h"
#include "i18n/translations.h"

#include <QListWidget>

#include <exception>
#include <optional>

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
    const QString path = versions[row].path;
    const std::optional<DocumentKind> kind = document_kind_of_extension(file_extension(path).toLower());
    if (!kind) {
        preview_task_->run([path] { return preview_text(path); });
        return;
    }
    switch (*kind) {
    case DocumentKind::Workbook: show_excel_content(path); break;
    case DocumentKind::WordDocument: show_docx_content(path); break;
    case DocumentKind::Presentation: show_pptx_content(path); break;
    }
}

// Each reads off the GUI thread; the text, a missing reader's note or the error text
// reaches the preview when it is ready.
void VersionBrowser::show_excel_content(const QString &path)
{
    preview_task_->run([path] { return document_text(DocumentKind::Workbook, path, DocumentTextUse::Preview); });
}

void VersionBrowser::show_docx_content(const QString &path)
{
    preview_task_->run([path] { return document_text(DocumentKind::WordDocument, path, DocumentTextUse::Preview); });
}

void VersionBrowser::show_pptx_content(const QString &path)
{
    preview_task_->run([path] { return document_text(DocumentKind::Presentation, path, DocumentTextUse::Preview); });
}

bool VersionBrowser::preview_pending() const { return preview_task_->pending(); }

QString VersionBrowser::preview_text(const QString &path)
{
    try {
        if (is_text_extension(file_extension(path).toLower()))
            return read_utf8_text_file(path);
        return translate("unsupported_format");  // not opened, so this shows even for a copy removed since
    } catch (const std::exception &failure) {
        return translate("error_reading_file", {failure_description(failure)});
    }
}
