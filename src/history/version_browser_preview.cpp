#include "version_browser.h"

#include "document_text.h"
#include "file_read_error.h"
#include "text_file.h"
#include "translations.h"

#include <QListWidget>
#include <QTextCharFormat>
#include <QTextEdit>

#include <exception>

void VersionBrowser::show_version(QListWidgetItem *current, QListWidgetItem *)
{
    if (!current || versions.isEmpty())
        return;
    const int row = version_list->row(current);
    if (row < 0 || row >= versions.size())
        return;
    try {
        const QString &path = versions[row].path;
        const QString extension = file_extension(path).toLower();
        if (const std::optional<DocumentKind> kind = document_kind_of_extension(extension))
            set_preview_text(document_text(*kind, path, DocumentTextUse::Preview));
        else if (is_text_extension(extension))
            set_preview_text(read_utf8_text_file(path));
        else  // not opened, so this shows even for a copy removed since
            set_preview_text(translate("unsupported_format"));
    } catch (const std::exception &failure) {
        set_preview_text(translate("error_reading_file", {failure_description(failure)}));
    }
}

void VersionBrowser::set_preview_text(const QString &text)
{
    // setPlainText keeps the character format at the cursor; every preview starts from the default.
    preview->setCurrentCharFormat(QTextCharFormat());
    preview->setPlainText(text);
}
