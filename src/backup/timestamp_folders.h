#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The folders directly under a backup folder that hold one run each, named after the
// run's local start time as yyyyMMdd_HHmmss (20250723_141502).

QString timestamp_folder_name(const QDateTime &local_time);

// Whether a whole name reads as that format and gives a valid date and time.
bool is_timestamp_folder_name(const QString &name);

// Creates a new timestamp folder for a run that starts at start and returns its path.
// The creation is exclusive: a name already taken (the repeated hour when daylight
// saving time ends, a clock set back, another program on the same backup folder)
// moves on to the next free second, so no run writes into an earlier run's folder.
// Throws std::runtime_error when no folder can be made.
QString create_timestamp_folder(const QString &backup_folder, const QDateTime &start);

// Paths of the timestamp folders in backup_folder, oldest first. Links are not
// counted: the program never makes them, so it never removes them either.
// Throws std::runtime_error when the folder cannot be listed.
QStringList list_timestamp_folders(const QString &backup_folder);

// Removes path with everything in it, links removed as links, never followed.
// Stops at the first entry that cannot be removed; throws with its text.
void remove_tree(const QString &path);

// Removes path and its sub-folders when none of them holds anything else; a folder
// that holds a file stays, with that file.
void remove_empty_folders(const QString &path);
