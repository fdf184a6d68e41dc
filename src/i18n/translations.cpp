/*
 * Looks up message texts by language code and key in tables loaded from Qt resources, and fills
 * their "{}" placeholders. A call to translate takes the code from Language and goes on to
 * translate_in, which wraps certain values for right-to-left languages, fetches the pattern
 * through MultiLanguage::text and hands both to fill_placeholders. The first lookup loads the
 * tables of all languages together; after that they are just read. The state that changes is the
 * atomic index in Language, a position in CODES. An unknown code or key gives an empty text, while
 * a table that cannot be opened throws.
 */
#include "i18n/translations.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

// Its index has a constant initial value, so get() works even during static initialisation and
// answers "EN" without touching CODES. set() searches CODES, so it must not run before this file's
// statics are built.
CurrentLanguage Language;

namespace {

// CurrentLanguage stores a position in this list, so the list must stay fixed while the program
// runs. Each code is also the base name of its JSON resource: a code added here without its file
// makes the first lookup throw, whichever language was asked for.
const QStringList CODES = {
    "AR", "CZ", "DE", "DK", "EN", "ES", "FI", "FR", "HR", "IT", "IW",
    "JA", "KO", "NL", "NO", "PL", "PT", "RU", "SL", "SV", "TR", "CN",
};

// Lookups do not consult this list: a text is found when the JSON table holds the key, listed here
// or not. A new message therefore needs its entry in the JSON files as well as here. Case counts,
// so "emit_Detected_change" and "detected_change" are separate keys.
const QStringList KEYS = {"language_name",
                          "performing_full_backup",
                          "performing_incremental_backup",
                          "no_files_need_backup",
                          "failed_to_backup",
                          "backup_completed_with_errors",
                          "backup_completed_successfully",
                          "backup_completed_with_errors_notification",
                          "backup_complete_notification",
                          "emit_backup_error",
                          "starting_monitor_for",
                          "emit_Detected_change",
                          "emit_Stopped_monitoring",
                          "title",
                          "monitor_tab",
                          "backup_tab",
                          "restore_tab",
                          "settings_tab",
                          "folder_to_monitor",
                          "browse",
                          "monitor_controls",
                          "start_monitor",
                          "stop_monitor",
                          "monitoring",
                          "recent_changes",
                          "backup_settings",
                          "backup_folder",
                          "auto_backup",
                          "backup_now",
                          "backup_history",
                          "file_browser",
                          "language_settings",
                          "select_language",
                          "apply_language",
                          "application_information",
                          "notification_settings",
                          "notify_on_change",
                          "notify_on_backup",
                          "startup_settings",
                          "auto_start_monitor",
                          "save_all_settings",
                          "reset_all_settings",
                          "settings_saved",
                          "all_settings_saved",
                          "settings_reset",
                          "all_settings_reset",
                          "language_change",
                          "language_changed",
                          "language_error",
                          "language_support_unavailable",
                          "select_valid_language",
                          "language_already_active",
                          "failed_save_language",
                          "restart_error",
                          "failed_restart",
                          "error",
                          "warning",
                          "success",
                          "confirm",
                          "cancel",
                          "ok",
                          "yes",
                          "no",
                          "close",
                          "help",
                          "file_comparison",
                          "comparing",
                          "switch_to_simple_view",
                          "switch_to_detailed_view",
                          "no_differences",
                          "comparison_in_progress",
                          "version_history",
                          "restore",
                          "compare",
                          "select_versions_to_compare",
                          "first_version",
                          "second_version",
                          "need_two_versions",
                          "select_different_versions",
                          "confirm_restore",
                          "restore_version_over",
                          "file_restored",
                          "failed_to_restore",
                          "file_no_longer_exists",
                          "failed_show_history",
                          "please_select_folder",
                          "backup_worker_not_running",
                          "set_folders_first",
                          "invalid_location",
                          "backup_inside_source",
                          "invalid_settings",
                          "source_backup_same",
                          "backup_completed_errors",
                          "backup_completed_success",
                          "backup_completed_errors_notification",
                          "file_changed_notification",
                          "detected_change_in",
                          "monitor_running",
                          "monitor_stopped",
                          "comparison_help",
                          "how_to_read_comparison",
                          "detailed_view",
                          "simple_view",
                          "comparison_help_text",
                          "unsupported_format",
                          "pandas_required",
                          "docx_required",
                          "pptx_required",
                          "error_reading_file",
                          "error_reading_excel",
                          "error_reading_docx",
                          "error_reading_pptx",
                          "error_comparing_files",
                          "failed_read_files",
                          "unknown_version",
                          "changes_in_section",
                          "added",
                          "removed",
                          "same",
                          "unknown_section",
                          "line",
                          "app_info_text",
                          "select_folder_to_monitor",
                          "select_backup_folder",
                          "initialization_error",
                          "failed_initialize",
                          "backup_error",
                          "monitor_status",
                          "backup_worker_stopped",
                          "file_changed",
                          "detected_change",
                          "backed_up",
                          "error_updating_history",
                          "error_updating_browser",
                          "and_more_files",
                          "error_reading_file_browser",
                          "error_reading_file_history",
                          "error_reading_version_browser",
                          "error_reading_version_history",
                          "error_reading_version_compare",
                          "error_reading_version_restore",
                          "error_reading_version_browse",
                          "error_reading_version_show",
                          "error_reading_version_load",
                          "error_reading_version_display",
                          "error_reading_version_format",
                          "error_reading_version_parse",
                          "error_reading_version_extract",
                          "error_reading_version_convert",
                          "error_reading_version_process",
                          "error_reading_version_handle",
                          "error_reading_version_manage",
                          "error_reading_version_control",
                          "error_reading_version_track",
                          "error_reading_version_monitor",
                          "error_reading_version_backup",
                          "file_change_modified",
                          "file_change_created",
                          "file_change_deleted",
                          "detected_change_message",
                          "log_error_handling_file_change",
                          "log_error_starting_folder_monitor",
                          "log_error_restarting_application",
                          "log_error_getting_mtime",
                          "log_error_updating_file_browser",
                          "log_error_updating_ui_text",
                          "log_error_updating_monitor_tab",
                          "log_error_updating_backup_tab",
                          "log_error_updating_restore_tab",
                          "log_error_updating_settings_tab",
                          "log_error_updating_status_bar",
                          "file_search",
                          "search_placeholder",
                          "sort_by",
                          "sort_by_name",
                          "sort_by_time",
                          "sort_by_size",
                          "sort_by_type",
                          "ascending",
                          "descending"};

// Throws only when the resource cannot be opened. Content that does not parse, or whose top level
// is not an object, gives an empty table without an exception, and its texts then come out empty.
QHash<QString, QString> read_table(const QString &code)
{
    // "DE" becomes ":/i18n/translations/DE.json". The leading ":/" makes QFile read from the
    // resources built into the program, so no file on disk is involved.
    QFile file(QStringLiteral(":/i18n/translations/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error(("translation table missing: " + code).toStdString());
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    QHash<QString, QString> table;
    // A value that is not a JSON string is stored as an empty string, because toString() does not
    // convert numbers or booleans.
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

// Built on first use; C++ guarantees a thread-safe one-time initialisation.
const QHash<QString, QHash<QString, QString>> &all_tables()
{
    // If read_table throws, the static stays uninitialised and the exception reaches the caller;
    // the next call then runs the whole load again. Once built, the tables live until the program
    // ends, so references into them can be handed out.
    static const QHash<QString, QHash<QString, QString>> tables = [] {
        QHash<QString, QHash<QString, QString>> result;
        for (const QString &code : CODES)
            result.insert(code, read_table(code));
        return result;
    }();
    return tables;
}

}  // namespace

const QStringList &MultiLanguage::codes() { return CODES; }
const QStringList &MultiLanguage::keys() { return KEYS; }
// Exact, case-sensitive match: "DE" is found, "de" is not. It needs no tables, so it can check a
// code without starting the load.
bool MultiLanguage::has_code(const QString &code) { return CODES.contains(code); }

const QHash<QString, QString> &MultiLanguage::table(const QString &code)
{
    // The method returns a reference, so the answer for an unknown code must be an object that
    // outlives the call; a local table would leave the caller with a dangling reference.
    static const QHash<QString, QString> empty;
    const auto &tables = all_tables();
    auto it = tables.constFind(code);
    // Both branches are const lvalues of the same type, so the result refers to the stored table
    // and nothing is copied.
    return it == tables.constEnd() ? empty : *it;
}

// value() gives a null QString for a missing key and inserts nothing, which keeps the shared
// tables unchanged under concurrent readers.
QString MultiLanguage::text(const QString &code, const QString &key) { return table(code).value(key); }

QString CurrentLanguage::get() const
{
    // The index is loaded once, so the test and the lookup use the same value even if another
    // thread switches the language in between. Non-negative values come from indexOf in set(), so
    // at() stays in range: after set("DE") the index is 2 and the result is "DE".
    const int index = index_.load();
    return index < 0 ? QStringLiteral("EN") : CODES.at(index);
}

void CurrentLanguage::set(const QString &code)
{
    // indexOf gives -1 for an unknown code. Storing that would switch back to "EN", so the
    // language chosen before is kept instead. The caller gets no sign of this and can ask
    // has_code() first.
    const int index = CODES.indexOf(code);
    if (index >= 0)
        index_.store(index);
}

// The search runs over pattern and never over result, which is why inserted values are not scanned
// again. With "{} of {}" and the values "a{}" and "b", the holes are at 0 and 6, and the result is
// "a{} of b".
QString fill_placeholders(const QString &pattern, const QStringList &values)
{
    QString result;
    // A starting size only; the string still grows when the values are longer than the holes they
    // replace.
    result.reserve(pattern.size());
    qsizetype next_value = 0;
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const qsizetype hole = pattern.indexOf(QStringLiteral("{}"), pos);
        // Ends the loop when either the holes or the values run out, and copies the rest
        // literally. "{} and {}" with the single value "x" gives "x and {}"; surplus values are
        // dropped.
        if (hole < 0 || next_value >= values.size()) {
            result += QStringView(pattern).mid(pos);
            break;
        }
        result += QStringView(pattern).mid(pos, hole - pos);
        result += values.at(next_value++);
        // Steps over the two characters of "{}". A hole at the very end makes pos equal to the
        // pattern's size, which ends the loop.
        pos = hole + 2;
    }
    return result;
}

Qt::LayoutDirection layout_direction_of(const QString &code)
{
    // An unknown or lower-case code counts as left to right. translate_in relies on this answer
    // too, so another right-to-left language has to be added here before its paths are isolated.
    return code == QLatin1String("AR") || code == QLatin1String("IW") ? Qt::RightToLeft : Qt::LeftToRight;
}

namespace {

// Both marks are single UTF-16 units, which lets without_isolate remove them by cutting one QChar
// from each end. They must be inserted as a pair.
constexpr QChar LEFT_TO_RIGHT_ISOLATE(0x2066);
constexpr QChar POP_DIRECTIONAL_ISOLATE(0x2069);

// The placeholders filled with a path, a file name or a time. In a right-to-left
// text such a value would lose its order ("/home/a.txt" shows its leading "/" at
// the end, "20250101 120000" swaps its two numbers), so it goes in as a left-to-right
// isolate. Reasons and counts stay as they are; log lines ("log_" keys) are never
// shown and stay plain for whoever reads the log file.
const QHash<QString, QList<int>> &isolated_placeholders()
{
    // The numbers are zero-based positions in the values list, and so also the order of the holes,
    // since these are filled left to right. A translation therefore has to keep the order of its
    // placeholders. A key without an entry gets no isolates, so a new message that shows a path
    // needs a row here.
    static const QHash<QString, QList<int>> table{
        {QStringLiteral("performing_full_backup"), {0}},
        {QStringLiteral("performing_incremental_backup"), {0}},
        {QStringLiteral("failed_to_backup"), {0}},
        {QStringLiteral("backup_completed_with_errors"), {1}},
        {QStringLiteral("backup_completed_successfully"), {0}},
        {QStringLiteral("starting_monitor_for"), {0}},
        {QStringLiteral("emit_Detected_change"), {1}},
        {QStringLiteral("emit_Stopped_monitoring"), {0}},
        {QStringLiteral("comparing"), {0, 1, 2}},
        {QStringLiteral("version_history"), {0}},
        {QStringLiteral("restore_version_over"), {0}},
        {QStringLiteral("file_restored"), {0}},
        {QStringLiteral("file_changed_notification"), {0}},
        {QStringLiteral("backed_up"), {0}},
        {QStringLiteral("detected_change_message"), {1}},
    };
    return table;
}

}  // namespace

QString without_isolate(const QString &value)
{
    // The size test comes first because front() and back() must not be called on an empty string,
    // and a lone mark is no pair. Just the outermost pair is removed, and only the two ends are
    // looked at, so pass a single value and not a finished sentence.
    if (value.size() >= 2 && value.front() == LEFT_TO_RIGHT_ISOLATE && value.back() == POP_DIRECTIONAL_ISOLATE)
        return value.mid(1, value.size() - 2);
    return value;
}

// The code is read once per call, so one text never mixes two languages. Texts already returned do
// not follow a later change of language; the caller has to translate them again.
QString translate(const char *key, const QStringList &values) { return translate_in(Language.get(), key, values); }

QString translate_in(const QString &code, const char *key, const QStringList &values)
{
    const QString name = QString::fromLatin1(key);
    // The wrapping changes this copy, so the caller's list keeps its plain values.
    QStringList shown = values;
    // For "AR", "emit_Detected_change" and the values "x" and "/a.txt", the entry {1} wraps just
    // "/a.txt". A listed position beyond the values passed is skipped, so a call with too few
    // values does not index out of range.
    if (layout_direction_of(code) == Qt::RightToLeft)
        for (const int index : isolated_placeholders().value(name))
            if (index < shown.size())
                shown[index] = LEFT_TO_RIGHT_ISOLATE + shown[index] + POP_DIRECTIONAL_ISOLATE;
    // The marks are already part of the values here, so filling needs no knowledge of the text's
    // direction.
    return fill_placeholders(MultiLanguage::text(code, name), shown);
}
