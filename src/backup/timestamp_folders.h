#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The folders directly under a backup folder that hold one run each, named after the
// run's local start time as yyyyMMdd_HHmmss (20250723_141502).

QString timestamp_folder_name(const QDateTime &local_time);

// Whether a whole name reads as that format and gives a valid date and time.
bool is_timestamp_folder_name(const QString &name);

// Creates the timestamp folder of a run that starts now (clock) and returns its path.
// Names follow the order of runs, so the clean-up always removes the oldest: a run
// takes the second the clock reads; when an earlier run took that name, it waits
// (wait_ms) for the clock's next second, never borrowing a later one; when the newest
// timestamp folder carries a later name than the clock (a clock set back, the hour that
// repeats in autumn), it takes the name one second after that folder's. The creation is
// exclusive: no run writes into an earlier run's folder, and anything else standing
// at a name is passed. Throws std::runtime_error when no folder can be made.
QString create_timestamp_folder(const QString &backup_folder, const std::function<QDateTime()> &clock,
                                const std::function<void(int ms)> &wait_ms);

// Paths of the timestamp folders in backup_folder, oldest first; a link named like
// one that leads to a folder counts too. Throws std::runtime_error when the folder
// cannot be listed.
QStringList list_timestamp_folders(const QString &backup_folder);

// How many of count timestamp folders, the oldest, the clean-up removes once new_runs
// more runs have each added one: it keeps the MAX_BACKUP_COUNT newest.
qsizetype folders_removed_by_cleanup(qsizetype count, int new_runs = 0);

// Removes path with everything in it, links removed as links, never followed.
// Stops at the first entry that cannot be removed; throws with its text. Asked before
// each entry, stopped ends the removal early: false then, the rest left in place.
bool remove_tree(const QString &path, const std::function<bool()> &stopped = {});

// Removes path and its sub-folders when none of them holds anything else; a folder
// that holds a file stays, with that file.
void remove_empty_folders(const QString &path);
