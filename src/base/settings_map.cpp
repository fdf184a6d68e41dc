/*
 * Keeps the settings in one map behind one mutex and hands out copies, so later writes don't alter
 * what a reader holds. Each call locks by itself: between a value() and a following set_value()
 * another thread's write may fall and be overwritten.
 */
#include "base/settings_map.h"

#include <QMutexLocker>

const QStringList &setting_keys()
{
    static const QStringList keys = {
        SOURCE_FOLDER_KEY, BACKUP_FOLDER_KEY, NOTIFY_ON_CHANGE_KEY, NOTIFY_ON_BACKUP_KEY, AUTO_START_MONITOR_KEY,
    };
    return keys;
}

QVariantMap default_settings()
{
    return {
        {SOURCE_FOLDER_KEY, QString()}, {BACKUP_FOLDER_KEY, QString()}, {NOTIFY_ON_CHANGE_KEY, true},
        {NOTIFY_ON_BACKUP_KEY, true},   {AUTO_START_MONITOR_KEY, true},
    };
}

SettingsMap::SettingsMap(const QVariantMap &values) : values_(values) {}

QVariant SettingsMap::value(const QString &key, const QVariant &fallback) const
{
    QMutexLocker lock(&mutex_);
    return values_.value(key, fallback);
}

void SettingsMap::set_value(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&mutex_);
    values_.insert(key, value);
}

QVariantMap SettingsMap::snapshot() const
{
    QMutexLocker lock(&mutex_);
    return values_;
}

void SettingsMap::replace(const QVariantMap &values)
{
    QMutexLocker lock(&mutex_);
    // Replaces the whole map, without merging: keys missing from values are gone afterwards.
    values_ = values;
}
