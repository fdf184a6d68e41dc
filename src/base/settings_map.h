#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The settings shared by the GUI thread and the backup worker. Every access takes
// the lock, so a reader always sees a whole value the writer stored.
// Booleans are stored as bool.
class SettingsMap {
public:
    explicit SettingsMap(const QVariantMap &values = {});

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void set_value(const QString &key, const QVariant &value);
    QVariantMap snapshot() const;
    void replace(const QVariantMap &values);

private:
    mutable QMutex mutex_;
    QVariantMap values_;
};
