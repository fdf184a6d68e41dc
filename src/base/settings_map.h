#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The five settings of the map (and store).
inline const QString SOURCE_FOLDER_KEY = QStringLiteral("source_folder");
inline const QString BACKUP_FOLDER_KEY = QStringLiteral("backup_folder");
inline const QString NOTIFY_ON_CHANGE_KEY = QStringLiteral("notify_on_change");
inline const QString NOTIFY_ON_BACKUP_KEY = QStringLiteral("notify_on_backup");
inline const QString AUTO_START_MONITOR_KEY = QStringLiteral("auto_start_monitor");
// Written to the store at close only, the source folder in use then.
inline const QString LAST_MONITORED_FOLDER_KEY = QStringLiteral("last_monitored_folder");

// The five settings, in the order loading and saving walk them:
// source_folder, backup_folder (texts, empty: not set), notify_on_change,
// notify_on_backup, auto_start_monitor (bools, on by default).
const QStringList &setting_keys();
QVariantMap default_settings();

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
