#pragma once

#include "base/file_system_times.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// How a backup folder keeps the copies of the source files: each timestamp folder
// holds the copies its run made at their paths relative to the source folder.

// The names of the folders directly in backup_folder (links to folders count), in
// descending code point order: newest first for timestamp folder names, whose digits
// make name order time order. Throws std::runtime_error when backup_folder cannot be
// listed.
QStringList folder_names_newest_first(const QString &backup_folder);

// A folder name as the lists show it: "20250723_141502" reads "20250723 141502",
// hyphens show as slashes.
QString folder_display_text(QString folder_name);

// folder relative to source_folder, compared lexically ("." and ".." resolved, links
// not followed): "." for the source folder itself, leading ".." for a folder outside it.
QString relative_folder(const QString &folder, const QString &source_folder);

// The folder in which the run of run_folder keeps the copies of the files of folder,
// a folder of the source tree: its path relative to the source folder under the run's
// folder, not normalised ("<run>/." for the source folder itself).
QString copy_folder(const QString &run_folder, const QString &source_folder, const QString &folder);

// One copy of a source file in the backup folder.
struct FileVersion {
    QString path;       // the copy's path, as copy_folder forms it, and the file's base name
    QString timestamp;  // its folder's display text
};

// The copies of file_path, a file of the source tree, that the folders directly in
// backup_folder hold at its place (anything standing there counts, a folder too),
// newest folder first. None when backup_folder does not exist; throws
// std::runtime_error when it cannot be listed.
QList<FileVersion> file_versions(const QString &backup_folder, const QString &source_folder, const QString &file_path);

// What a source file looks like now, as one stat reads it.
struct FileState {
    qint64 size = 0;
    qint64 mtime_ns = 0;  // nanoseconds since 1970-01-01 UTC
};

// Of the given files of source_folder (keyed by their path relative to it, "/"-separated),
// those whose newest copy in backup_folder is a copy of the state given: a regular file
// of the same size and modification time, times compared at the backup file system's
// resolution. Each maps to the path of that copy when the copy was made within one tick
// (tick_ns, the source file system's clock) of the file's time, since a write in that
// tick may have left the time as it was; otherwise to an empty text. Only the timestamp
// folders that the clean-up after one more run keeps count (the oldest beyond
// MAX_BACKUP_COUNT - 1 are not read). Walks them newest first, each once, and stops as
// soon as every file has met its newest copy. stopped is asked as the walk goes; when it says true the walk gives up
// and the result counts for nothing. A timestamp folder (or a folder in one) that cannot be listed holds nothing, nor
// does one that is, through links, the source folder or a folder inside it (its files are the source's own); a backup
// folder that cannot be listed throws std::runtime_error.
QHash<QString, QString> current_copies(const QString &source_folder, const QString &backup_folder,
                                       const QHash<QString, FileState> &files, qint64 tick_ns,
                                       const std::function<bool()> &stopped);

// Whether a copy's modification time stands for the source's, given how the backup file
// system keeps times. Unless it is known to keep nanoseconds, whole seconds on the copy
// of a time with a fraction tell of a coarse file system whatever it reports of itself.
bool same_file_time(qint64 source_ns, qint64 copy_ns, const FileTimeResolution &resolution);
