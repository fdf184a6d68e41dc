#include "history/ui/version_browser_opening.h"

#include "base/dialog_runner.h"
#include "base/error_text.h"
#include "base/join_path.h"
#include "history/ui/version_browser.h"
#include "i18n/translations.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace {

// A name that is an absolute path stands for itself.
QString path_in_source(const QString &source_folder, const QString &name)
{
    return QDir::isAbsolutePath(name) ? name : join_path(source_folder, name);
}

QString path_of_line(const QString &line)
{
    // The label before the path never holds a separator, and nothing follows the
    // path: whichever separator comes first ends the label, so a path may hold
    // either one.
    qsizetype first = -1;
    qsizetype length = 0;
    for (const QString &separator : {QStringLiteral(": "), QStringLiteral("\uFF1A")}) {
        const qsizetype at = line.indexOf(separator);
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
            length = separator.size();
        }
    }
    if (first < 0)
        throw std::runtime_error(("No file path in the line: " + line).toStdString());
    // A right-to-left "backed_up" text holds the path as an isolate.
    return without_isolate(line.mid(first + length));
}

// find_path runs inside the failure guard, like everything up to the browser's close.
template <typename FindPath>
void show_version_history(QWidget *window, const QString &source_folder, const QString &backup_folder,
                          FindPath find_path)
{
    if (source_folder.isEmpty() || backup_folder.isEmpty())
        return;
    try {
        const QString file_path = find_path();
        if (!QFileInfo::exists(file_path)) {
            show_message(MessageKind::Warning, window, translate("warning"), translate("file_no_longer_exists"));
            return;
        }
        VersionBrowser browser(file_path, backup_folder, source_folder);
        run_dialog(&browser);
    } catch (const std::exception &failure) {
        show_message(MessageKind::Critical, window, translate("error"),
                     translate("failed_show_history", {failure_description(failure)}));
    }
}

}  // namespace

void show_version_history_of_line(QWidget *window, const QString &line, const QString &source_folder,
                                  const QString &backup_folder)
{
    show_version_history(window, source_folder, backup_folder,
                         [&] { return path_in_source(source_folder, path_of_line(line)); });
}

void show_version_history_of_row(QWidget *window, const QString &row_text, const QString &entry_path,
                                 const QString &source_folder, const QString &backup_folder)
{
    show_version_history(window, source_folder, backup_folder,
                         [&] { return entry_path.isEmpty() ? path_in_source(source_folder, row_text) : entry_path; });
}
