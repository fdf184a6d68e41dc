#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <stdexcept>

class StopFlag;

// Copies one regular file (a link to a file is followed) with its content, holes,
// permission bits and access and modification times to the nanosecond. The data goes
// to a temporary name beside target and is renamed over target only once complete, so
// a failure never leaves a truncated file under the real name, and an existing target
// is replaced in one step. The target's folder must exist. A FIFO, socket, device or
// folder as source fails at once instead of blocking.
// A source that changes while it is read (size, modification or change time) is read
// again, at most twice more; a copy that stands is always one whole version of it.
// Where the source was changed within one tick of its file system's clock of the read,
// a write in that tick may show in neither time: the copy gets its name only once the
// tick has passed and the source still has its state and the content copied (else it
// is read again). A file untouched for a tick costs no wait.
// Returns the source's modification time and size as the copy carries them. Throws
// std::runtime_error with a readable text (UTF-8) on any failure, after removing the
// temporary file.
// Synced also flushes the data and the folder entry to the disk before returning,
// so a power loss cannot leave an empty file under the name: for copies that replace
// the user's own file (a restore), where the cost of a sync per file is no matter.
enum class CopySync { Unsynced, Synced };

// What stands at target: a link there is replaced itself, or followed, so the file it
// names gets the new content and the link stays (a restore over the user's own link).
// A broken link has no file behind it and is replaced either way.
enum class TargetLink { Replace, Follow };

struct CopiedFile {
    qint64 mtime_ns = 0;  // since 1970, UTC
    qint64 size = 0;
};

// Thrown when the source is no regular file: trying it again cannot succeed until it changes.
class NotRegularFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when a copy was stopped, with nothing of it named (and by a run of copies
// stopped between two). No std::exception, so no handler of failed copies takes it.
struct CopyStopped {};

// What a copy listens to while it runs.
struct CopyControl {
    // A stop abandons the copy between two chunks or in its wait for the tick
    // (CopyStopped); none: the copy runs to its end.
    StopFlag *stop = nullptr;
    // The tick of the source's file-system clock; unset, it is asked of the file system.
    std::optional<qint64> tick_ns;
};

CopiedFile copy_file_with_metadata(const QString &source, const QString &target, CopySync sync = CopySync::Unsynced,
                                   TargetLink link = TargetLink::Replace, const CopyControl &control = {});

// Seams for tests, not for use while copies run. Each is called with the source path:
// the read hook each time its data has been read, before the check that it did not
// change meanwhile; the tick hook each time the copy begins to wait out the tick.
void set_copy_read_hook(std::function<void(const QString &source)> hook);
void set_copy_tick_hook(std::function<void(const QString &source)> hook);

// Whether two files hold the same bytes (sizes compared first); false when either
// cannot be read.
bool same_content(const QString &a, const QString &b);

// Flushes the file system that holds path (every file and folder written there) to the
// disk. Throws std::runtime_error with the system's text when that fails.
void flush_file_system(const QString &path);

// Creates path with its missing parents; an existing folder (or link to one) is fine.
// Throws std::runtime_error naming the part that is in the way or cannot be made.
void make_folders(const QString &path);

// Makes target a second name of the file at source (a hard link; a link at source is
// followed), so the file stays one: whatever is written to it, through either name or a
// descriptor open before, is there under target, with its times and permission bits.
// Whatever stands at target, a link too, is replaced in one step (the file a link there
// names stays untouched). Where the file system has no hard links, or target lies on
// another one, copies with copy_file_with_metadata instead; a source that is no regular
// file fails as that copy fails. Synced flushes the file and target's folder to the disk.
void keep_file_under(const QString &source, const QString &target, CopySync sync = CopySync::Unsynced);
