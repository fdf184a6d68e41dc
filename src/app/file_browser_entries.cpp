/*
 * Makes the file browser's rows in two separate steps. list_browser_files walks the disk and
 * appends rows in walk order, each typed by file_type. search_and_sort works on such a list alone
 * and returns copies, so a new search or sort needs no new walk.
 */
#include "file_browser_entries.h"

#include "backup_rules.h"
#include "code_point_order.h"
#include "source_walk.h"
#include "translations.h"

#include <QDir>

#include <algorithm>
#include <functional>

QString file_type(const QString &file_name)
{
    // Without a separator both searches give -1, so mid(0) keeps the whole name.
    const QString base = file_name.mid(std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = base.lastIndexOf(u'.');
    // Covers no dot (-1) and a single leading one (0); "..rc" has its last dot at 1 and is left to
    // the loop.
    if (dot <= 0)
        return QString();
    // Dots that only lead the name do not start an extension.
    for (qsizetype i = 0; i < dot; ++i)
        if (base.at(i) != u'.')
            return base.mid(dot).toLower();
    return QString();
}

void list_browser_files(const QString &source, int max_files, QList<FileBrowserEntry> &entries)
{
    const qsizetype prefix = join_path(source, QString()).size();
    int listed = 0;
    int kept_out = 0;
    walk_source_files(source, QString(), [&](const QString &folder, const QString &name, const FileStatus &status) {
        const QString path = join_path(folder, name);
        if (is_temp_file(path) || !status.ok)
            return;
        // Past the cap files are only counted, for the info row.
        if (listed >= max_files) {
            ++kept_out;
            return;
        }
        entries.append({QDir::toNativeSeparators(path.mid(prefix)), path, status.size,
                        double(status.mtime_ns) / 1e9, file_type(name)});
        ++listed;
    });
    // With a cap of 1000 and 1003 usable files this row says 3. It is an ordinary entry to
    // search_and_sort, so a search can drop it and a sort can move it.
    if (kept_out > 0)
        entries.append({translate("and_more_files", {QString::number(kept_out)}), QString(), 0, 0,
                        QStringLiteral("info")});
}

QList<FileBrowserEntry> search_and_sort(const QList<FileBrowserEntry> &entries, const QString &search,
                                        const QString &key, const QString &order)
{
    // Lower-casing both sides, not a case-insensitive compare: that would fold "ſ" to "s".
    const QString needle = search.toLower();
    // Points into the caller's list and keeps the lowered name, so sorting moves small rows and
    // lowers each name once, not at every comparison.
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

    // Stays empty for an unknown key; calling it then would throw, hence the test before the sort.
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
    // Reversing also turns ties round: equal rows a, b come out as b, a.
    if (order == QLatin1String("desc"))
        std::reverse(rows.begin(), rows.end());

    QList<FileBrowserEntry> result;
    result.reserve(qsizetype(rows.size()));
    for (const Row &row : rows)
        result.append(*row.entry);
    return result;
}
