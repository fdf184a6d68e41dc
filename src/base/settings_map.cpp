#include "base/settings_map.h"

#include <QMutexLocker>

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
    values_ = values;
}
