#pragma once

#include <QString>
#include <QtGlobal>

#include <ctime>

// How file systems keep and stamp file times, from one table of statfs types.

// A file time as stat gives it, in nanoseconds since 1970-01-01 UTC.
qint64 timespec_ns(const struct timespec &time);

// How the file system holding a file keeps modification times.
struct FileTimeResolution {
    qint64 step_ns = 1;  // what a time set on a file keeps of its digits
    bool exact = false;  // of a type known to keep times to the nanosecond, so compared exactly
};

// How the file system holding path keeps modification times (its resolution, not the
// tick of the clock that stamps writes, file_time_tick_ns).
FileTimeResolution file_time_resolution(const QString &path);

// The step of the clock by which the file system holding path (or the open file fd)
// stamps file times: a few milliseconds where times carry nanoseconds, 2 s where they
// may carry whole (FAT: even) seconds, and for any file system this code does not know.
qint64 file_time_tick_ns(const QString &path);
qint64 file_time_tick_ns(int fd);

// The tick of the clock that stamped time_ns, given the file system's: whole seconds
// tell of a coarse clock whatever the file system reports.
qint64 stamping_tick_ns(qint64 time_ns, qint64 tick_ns);

// Whether a file time lies within one tick of moment, or after it.
bool within_tick(qint64 time_ns, qint64 moment_ns, qint64 tick_ns);
