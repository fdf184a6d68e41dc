#pragma once

#include <QString>
#include <QtGlobal>

#include <stdexcept>

// Copies one regular file (a link to a file is followed) with its content, permission
// bits and access and modification times to the nanosecond. The data goes to a
// temporary name beside target and is renamed over target only once complete, so a
// failure never leaves a truncated file under the real name, and an existing target
// is replaced in one step; a link at target is followed and the file it names is
// replaced, the link kept. The target's folder must exist. A FIFO, socket, device or
// folder as source fails at once instead of blocking.
// Returns the source's modification time (ns since 1970, UTC) as read before its
// data was read, the time the copy carries. Throws std::runtime_error with a
// readable text (UTF-8) on any failure, after removing the temporary file.
// Synced also flushes the data and the folder entry to the disk before returning,
// so a power loss cannot leave an empty file under the name: for copies that replace
// the user's own file (a restore), where the cost of a sync per file is no matter.
enum class CopySync { Unsynced, Synced };

// Thrown when the source is no regular file: trying it again cannot succeed until it changes.
class NotRegularFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

qint64 copy_file_with_metadata(const QString &source, const QString &target, CopySync sync = CopySync::Unsynced);

// Creates path with its missing parents; an existing folder (or link to one) is fine.
// Throws std::runtime_error naming the part that is in the way or cannot be made.
void make_folders(const QString &path);
