#pragma once

#include <QHash>
#include <QString>

#include <functional>

// How a backup folder keeps the copies of the source files: each timestamp folder
// holds the copies its run made at their paths relative to the source folder.

// What a source file looks like now, as one stat reads it.
struct FileState {
    qint64 size = 0;
    qint64 mtime_ns = 0;  // nanoseconds since 1970-01-01 UTC
};

// Of the given files (keyed by their path relative to the source folder, "/"-separated),
// those whose newest copy in backup_folder is a copy of the state given: a regular file
// of the same size and modification time, times compared at the backup file system's
// resolution. Each maps to the path of that copy when the copy was made within one tick
// (tick_ns, the source file system's clock) of the file's time, since a write in that
// tick may have left the time as it was; otherwise to an empty text. Walks the timestamp
// folders newest first, each once, and stops as soon as every file has met its newest
// copy. stopped is asked as the walk goes; when it says true the walk gives up and the
// result counts for nothing. A timestamp folder (or a folder in one) that cannot be
// listed holds nothing; a backup folder that cannot be listed throws std::runtime_error.
QHash<QString, QString> current_copies(const QString &backup_folder, const QHash<QString, FileState> &files,
                                       qint64 tick_ns, const std::function<bool()> &stopped);

// Whether a copy's modification time stands for the source's, given the resolution
// (ns) in which the backup file system keeps times; whole seconds on the copy of a time
// with a fraction tell of a coarse file system whatever it reports of itself.
bool same_file_time(qint64 source_ns, qint64 copy_ns, qint64 resolution_ns);

// The resolution in which the file system holding path keeps modification times, in
// ns: what a time set on a file keeps of its digits (not the tick of the clock that
// stamps writes, file_time_tick_ns).
qint64 file_time_resolution_ns(const QString &path);

// The tick of the clock that stamped time_ns, given the file system's: whole seconds
// tell of a coarse clock whatever the file system reports.
qint64 stamping_tick_ns(qint64 time_ns, qint64 tick_ns);

// Whether a file time lies within one tick of moment, or after it.
bool within_tick(qint64 time_ns, qint64 moment_ns, qint64 tick_ns);
