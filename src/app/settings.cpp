/*
 * Copies settings between the store and the in-memory map, and checks whether the backup folder
 * lies within the source folder. Both copy directions walk setting_keys(), so a key missing there
 * is neither read nor written. Reading fits each value to the type the map already holds, so the
 * map needs its defaults first. The folder check compares path texts without touching the disk, so
 * links are not resolved.
 */
#include "app/settings.h"

#include "base/settings_map.h"

#include <QDir>
#include <QSettings>

namespace {

#ifdef Q_OS_WIN
// On Windows "C:/Data" and "c:/data" count as the same folder.
constexpr Qt::CaseSensitivity PATH_CASE = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PATH_CASE = Qt::CaseSensitive;
#endif

bool stored_truth(const QVariant &stored)
{
    // QVariant::toBool() would take a text such as "yes" as true, so texts get their own rule
    // here.
    switch (stored.typeId()) {
    case QMetaType::QString: return stored.toString().toLower() == QLatin1String("true");
    case QMetaType::Bool: return stored.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return stored.toDouble() != 0.0;
    case QMetaType::QStringList: return !stored.toStringList().isEmpty();
    case QMetaType::QVariantList: return !stored.toList().isEmpty();
    case QMetaType::QByteArray: return !stored.toByteArray().isEmpty();
    default: return !stored.isNull();
    }
}

// The root ("/", "//", a drive such as "C:" on Windows, or "" for a relative path)
// and the remaining components of a normalised path.
struct PathParts {
    QString root;
    QStringList components;
};

PathParts split_path(const QString &path)
{
    // For example, "/data/a//b/../c" becomes "/data/a/c": root "/" and components "data", "a",
    // "c".
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    PathParts parts;
    qsizetype start = 0;
    while (start < clean.size() && clean.at(start) == u'/')
        ++start;
    parts.root = clean.left(start);
    parts.components = clean.mid(start).split(u'/', Qt::SkipEmptyParts);
    parts.components.removeAll(QStringLiteral("."));  // cleanPath keeps a lone "."
#ifdef Q_OS_WIN
    // A drive letter belongs to the root, so other drives never share one.
    if (!parts.components.isEmpty() && parts.components.first().endsWith(u':'))
        parts.root += parts.components.takeFirst();
#endif
    return parts;
}

}  // namespace

QVariant convert_stored_value(const QVariant &stored, const QVariant &current)
{
    if (current.typeId() == QMetaType::Bool)
        return stored_truth(stored);
    return stored;
}

void read_stored_settings(QSettings &store, SettingsMap &map)
{
    for (const QString &key : setting_keys()) {
        const QVariant stored = store.value(key);
        if (stored.isValid())
            map.set_value(key, convert_stored_value(stored, map.value(key)));
    }
}

void write_settings(const SettingsMap &map, QSettings &store)
{
    for (const QString &key : setting_keys())
        store.setValue(key, map.value(key));
}

bool is_backup_inside_source(const QString &source, const QString &backup)
{
    if (source.isEmpty() || backup.isEmpty())
        return false;  // an unset folder nests nothing (cleanPath would read it as relative)
    const PathParts source_parts = split_path(source);
    const PathParts backup_parts = split_path(backup);
    if (source_parts.root.compare(backup_parts.root, PATH_CASE) != 0)
        return false;
    // A folder with more components than the other cannot contain it; this also keeps the index
    // below in range.
    if (source_parts.components.size() > backup_parts.components.size())
        return false;
    // Whole components are compared, so "/data/docs2" is not inside "/data/docs", though a plain
    // prefix test would say so. "/data/docs/bak" is, since both source components match.
    for (qsizetype i = 0; i < source_parts.components.size(); ++i)
        if (source_parts.components.at(i).compare(backup_parts.components.at(i), PATH_CASE) != 0)
            return false;
    return true;
}
