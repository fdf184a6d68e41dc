/*
 * Lists a source tree's files up to a cap, counts its names without one, and filters and sorts
 * rows already listed. The list and the count use the same walk and the same temporary-file test,
 * so taking the names met by the capped walk from the full count gives the files the cap kept out.
 * search_and_sort works on the collected rows alone and does not go back to the disk.
 */
#include "history/file_browser_entries.h"

#include "base/code_point_order.h"
#include "base/join_path.h"
#include "base/source_walk.h"
#include "i18n/translations.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

QString file_type(const QString &file_name)
{
    const QString base = file_name.mid(std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    // -1 means no dot and 0 a single leading one; the loop below catches longer runs, as in
    // "..rc", where the last dot is at 1 with only a dot before it.
    if (dot <= 0)
        return QString();
    // Dots that only lead the name do not start an extension.
    for (qsizetype i = 0; i < dot; ++i)
        if (base.at(i) != u'.')
            return base.mid(dot).toLower();
    return QString();
}

std::optional<qint64> list_browser_files(const QString &source, int max_files, TemporaryFileTest is_temporary,
                                         QList<FileBrowserEntry> &entries)
{
    const qsizetype prefix = join_path(source, QString()).size();
    int listed = 0;
    qint64 seen = 0;
    // A cap of zero or less counts as reached at once with 0 names met, so a later count takes in
    // the whole tree.
    if (max_files <= 0)
        return seen;
    walk_source_names(source, [&](const QString &folder, const QString &name) {
        const QString path = join_path(folder, name);
        if (is_temporary(path))
            return true;
        // Counted before the stat, because count_browser_names counts unreadable names too. With
        // 1000 files listed and 3 names passed over, seen is 1003, and a full count of 1500 leaves
        // 497.
        ++seen;
        struct stat info;
        // Links followed; a file gone or a broken link is passed over.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISDIR(info.st_mode))
            return true;
        const double mtime = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
        entries.append(
            {QDir::toNativeSeparators(path.mid(prefix)), path, qint64(info.st_size), mtime, file_type(name)});
        return ++listed < max_files;
    });
    if (listed < max_files)
        return std::nullopt;
    return seen;
}

std::optional<qint64> count_browser_names(const QString &source, TemporaryFileTest is_temporary,
                                          const std::atomic_bool &cancelled)
{
    qint64 count = 0;
    walk_source_names(source, [&](const QString &folder, const QString &name) {
        if (!is_temporary(join_path(folder, name)))
            ++count;
        return !cancelled.load(std::memory_order_relaxed);
    });
    // The walk itself does not tell whether it was cut short, so the flag is asked again to keep a
    // partial count from passing as a full one.
    if (cancelled)
        return std::nullopt;
    return count;
}

FileBrowserEntry browser_info_row(qint64 kept_out)
{
    return {translate("and_more_files", {QString::number(kept_out)}), QString(), 0, 0, QStringLiteral("info")};
}

QList<FileBrowserEntry> search_and_sort(const QList<FileBrowserEntry> &entries, const QString &search,
                                        const QString &key, const QString &order)
{
    // Lower-casing both sides, not a case-insensitive compare: that would fold "ſ" to "s".
    const QString needle = search.toLower();
    // Points into entries, which outlives the rows, and keeps the lowered name so the sort need
    // not lower it at each comparison.
    struct Row {
        const FileBrowserEntry *entry;
        QString lower_name;
    };
    std::vector<Row> rows;
    for (const FileBrowserEntry &entry : entries) {
        const QString lower_name = entry.name.toLower();
        if (needle.isEmpty() || lower_name.contains(needle))
            rows.push_back({&entry, lower_name});
    }

    std::function<bool(const Row &, const Row &)> less;
    if (key == QLatin1String("name"))
        less = [](const Row &a, const Row &b) { return code_point_less(a.lower_name, b.lower_name); };
    else if (key == QLatin1String("time"))
        less = [](const Row &a, const Row &b) { return a.entry->mtime < b.entry->mtime; };
    else if (key == QLatin1String("size"))
        less = [](const Row &a, const Row &b) { return a.entry->size < b.entry->size; };
    else if (key == QLatin1String("type"))
        less = [](const Row &a, const Row &b) { return code_point_less(a.entry->type, b.entry->type); };
    if (less)
        std::stable_sort(rows.begin(), rows.end(), less);
    // Reversing also turns equal rows round: sizes a=5, b=5, c=2 sort to c, a, b and come out as
    // b, a, c. With an unknown key the given order is reversed.
    if (order == QLatin1String("desc"))
        std::reverse(rows.begin(), rows.end());

    QList<FileBrowserEntry> result;
    result.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        result.append(*row.entry);
    return result;
}
