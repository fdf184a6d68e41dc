#pragma once

#include <QString>
#include <QVariant>

class QSettings;
class SettingsMap;

// The per-user settings store: QSettings("FolderBackupTool", "FolderMonitor"), native format.
inline const QString SETTINGS_ORGANIZATION = QStringLiteral("FolderBackupTool");
inline const QString SETTINGS_APPLICATION = QStringLiteral("FolderMonitor");
// A stored value converted to the kind of the map's current value: for a bool, a
// stored text counts only when it lower-cases to "true" (the store hands booleans
// back as texts in a new process; "1" or "yes" are not true), any other value by
// its truth; a text setting takes the stored value as it is.
QVariant convert_stored_value(const QVariant &stored, const QVariant &current);

// Copies every key the store holds into the map; absent keys keep the map's value.
void read_stored_settings(QSettings &store, SettingsMap &map);
// Writes all five keys; the store flushes by itself.
void write_settings(const SettingsMap &map, QSettings &store);

// True when backup is the source folder or lies inside it. Both paths are normalised
// first ("..", "." and repeated separators), then compared component by component
// under the platform's rules; paths without a common root (one relative and one
// absolute, other drives) are never nested, nor is an empty (unset) folder.
bool is_backup_inside_source(const QString &source, const QString &backup);
