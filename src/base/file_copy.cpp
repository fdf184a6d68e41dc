#include "base/file_copy.h"

#include "base/file_system_times.h"
#include "base/stop_flag.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what, const QString &path, int error)
{
    const QString text =
        QStringLiteral("%1 '%2': %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)));
    throw std::runtime_error(text.toStdString());
}

// The name pattern of files not yet in place beside their target.
constexpr const char *TEMP_PATTERN = "/.~wendlecove-XXXXXX.tmp";
constexpr int TEMP_SUFFIX_LENGTH = 4;

// Links the file open as fd under name. The descriptor itself serves where the process
// may (root), the /proc name of the descriptor everywhere else.
bool link_to(int fd, const QByteArray &name)
{
    if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    const QByteArray fd_path = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, fd_path.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// Links the file open as fd under a new temporary name in folder. Returns the name, or
// an empty one with errno set.
QByteArray link_to_temp_name(int fd, const QByteArray &folder)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = folder + TEMP_PATTERN;
        const QByteArray random =
            QByteArray::number(QRandomGenerator::global()->generate(), 36).rightJustified(6, '0').right(6);
        name.replace(name.indexOf("XXXXXX"), 6, random);
        if (link_to(fd, name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// A new name lives in its folder's own data: flushed, it survives a power loss.
void sync_folder(const QByteArray &folder_name, const QString &folder)
{
    const int fd = ::open(folder_name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        fail("Cannot write", folder, error);
}

// Closes the descriptor when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Which side of a copy failed, for the error text, or that it was stopped.
enum class Side { none, source, target, stopped };

// Kernel copies go in steps of this size, so a stop is seen between them.
constexpr qint64 KERNEL_CHUNK = 4 * 1024 * 1024;

// Copies length bytes at offset of from to the same offset of to. copy_file_range lets
// the kernel copy (or share extents); where it cannot, plain reads and writes do, and
// kernel_copy remembers that for the next range. Returns the side that failed, with
// errno set. A source that ends early stops the copy; the caller's check sees it shrank.
Side copy_range(int from, int to, qint64 offset, qint64 length, bool &kernel_copy, const StopFlag &stop)
{
    const qint64 end = offset + length;
    while (kernel_copy && offset < end) {
        if (stop.requested())
            return Side::stopped;
        loff_t in = offset, out = offset;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(std::min(end - offset, KERNEL_CHUNK)), 0);
        if (n > 0) {
            offset += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Some file systems report 0 at once instead of refusing; read those plainly.
        const bool unsupported =
            n == 0 || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EPERM;
        if (!unsupported)
            return Side::target;
        kernel_copy = false;
    }
    char buffer[128 * 1024];
    while (offset < end) {
        if (stop.requested())
            return Side::stopped;
        const ssize_t n = ::pread(from, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), end - offset)), offset);
        if (n == 0)
            return Side::none;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Side::source;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(to, buffer + written, size_t(n - written), offset + written);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return Side::target;
            }
            written += w;
        }
        offset += n;
    }
    return Side::none;
}

// Copies the first size bytes. The data of a sparse source is copied range by range,
// so its holes stay holes (copy_file_range alone would write them out as zeros).
Side copy_content(int from, int to, qint64 size, bool sparse, const StopFlag &stop)
{
    bool kernel_copy = true;
    qint64 offset = 0;
    while (offset < size) {
        qint64 data_end = size;
        if (sparse) {
            const off_t data = ::lseek(from, offset, SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                break;  // only a hole is left
            if (data < 0)
                return Side::source;
            offset = data;
            const off_t hole = ::lseek(from, offset, SEEK_HOLE);
            if (hole < 0)
                return Side::source;
            data_end = std::min<qint64>(hole, size);
        }
        if (offset >= size)
            break;
        const Side failed = copy_range(from, to, offset, data_end - offset, kernel_copy, stop);
        if (failed != Side::none)
            return failed;
        offset = data_end;
    }
    // A hole at the end has no data to write; the size makes it.
    if (sparse && ::ftruncate(to, size) != 0)
        return Side::target;
    return Side::none;
}

bool same_version(const struct stat &a, const struct stat &b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

struct Hooks {
    std::function<void(const QString &)> read, tick;
};

Hooks &hooks()
{
    static Hooks hooks;
    return hooks;
}

void call(const std::function<void(const QString &)> &hook, const QString &source)
{
    if (hook)
        hook(source);
}

constexpr int MAX_READS = 3;
// The coarse clock that stamps file times lags the real clock by up to one jiffy
// (HZ=100 at the slowest).
constexpr qint64 JIFFY_NS = 10'000'000;

qint64 now_ns()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return timespec_ns(now);
}

// Whether the files a and b, open for reading, hold the same first size bytes.
bool same_bytes(int a, int b, qint64 size)
{
    static constexpr size_t CHUNK = 64 * 1024;
    std::unique_ptr<char[]> buffers(new char[2 * CHUNK]);
    for (qint64 offset = 0; offset < size;) {
        const size_t want = size_t(std::min<qint64>(qint64(CHUNK), size - offset));
        const ssize_t n = ::pread(a, buffers.get(), want, offset);
        if (n <= 0 || ::pread(b, buffers.get() + CHUNK, size_t(n), offset) != n
            || std::memcmp(buffers.get(), buffers.get() + CHUNK, size_t(n)) != 0)
            return false;
        offset += n;
    }
    return true;
}

// A file being written that has no real name yet: an unnamed file (O_TMPFILE) where the
// file system offers one, else a temporary name that matches the temporary-name rules,
// so a watcher passes it over. Unless published, it disappears with this object.
class PendingFile {
public:
    explicit PendingFile(const QByteArray &folder) : folder_(folder)
    {
        // Readable, so a copy can be compared with its source before it is named.
        fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            temp_name_ = folder + TEMP_PATTERN;
            fd_ = ::mkostemps(temp_name_.data(), TEMP_SUFFIX_LENGTH, O_CLOEXEC);
            if (fd_ < 0)
                temp_name_.clear();
        }
    }
    ~PendingFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_name_.isEmpty())
            ::unlink(temp_name_.constData());
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    int fd() const { return fd_; }

    // Gives the complete file its real name, replacing whatever file had it.
    void publish(const QByteArray &target, const QString &target_text)
    {
        if (temp_name_.isEmpty()) {
            // A new name is one link; an existing one needs a named step before the rename.
            if (link_to(fd_, target))
                return close_checked(target, target_text);
            if (errno != EEXIST)
                fail("Cannot create", target_text, errno);
            temp_name_ = link_to_temp_name(fd_, folder_);
            if (temp_name_.isEmpty())
                fail("Cannot create a file in", QFile::decodeName(folder_), errno);
        }
        close_checked(target, target_text);
        if (::rename(temp_name_.constData(), target.constData()) != 0)
            fail("Cannot replace", target_text, errno);
        temp_name_.clear();
    }

private:
    // Closing can report a write error (NFS, quotas), so its result counts; a file
    // already linked under target is removed again then.
    void close_checked(const QByteArray &target, const QString &target_text)
    {
        const int result = ::close(fd_);
        fd_ = -1;
        if (result != 0) {
            const int error = errno;
            if (temp_name_.isEmpty())
                ::unlink(target.constData());
            fail("Cannot write", target_text, error);
        }
    }

    QByteArray folder_;
    QByteArray temp_name_;  // empty while the file has no name
    int fd_ = -1;
};

// A write within the tick of the clock that stamped the source's change time leaves both
// times as they were, so the stat around the read proves nothing then. Once that tick
// has passed, a later write would show: the source must still have the state it had and
// the content copied. Files untouched for a tick of the read's start pass at once.
// Throws CopyStopped when stopped during the wait.
bool settled(int source, const struct stat &read, int copy, qint64 read_began, qint64 tick_ns, StopFlag &stop,
             const QString &source_path)
{
    const qint64 changed = timespec_ns(read.st_ctim);
    const qint64 settle = stamping_tick_ns(changed, tick_ns) + JIFFY_NS;
    if (changed < read_began - settle)
        return true;
    call(hooks().tick, source_path);
    // At most one tick: a change time ahead of the clock tells of a clock set back, and
    // any write now stamps another time.
    const qint64 wait_ns = std::clamp<qint64>(changed + settle - now_ns(), 0, settle);
    if (stop.sleep_for((wait_ns + 999'999) / 1'000'000))
        throw CopyStopped{};
    struct stat now;
    if (::fstat(source, &now) != 0 || !same_version(read, now))
        return false;
    // The content is read whole; a write meanwhile shows in the times now.
    return same_bytes(source, copy, read.st_size) && ::fstat(source, &now) == 0 && same_version(read, now);
}

// A link standing at the target names the file to replace: that file gets the new
// content and the link stays, as a copy written through the link would leave them.
// A broken link has no such file and is replaced itself.
QString file_behind_link(const QString &target)
{
    const QByteArray name = QFile::encodeName(target);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return target;
    char *resolved = ::realpath(name.constData(), nullptr);
    if (!resolved)
        return target;
    const QString file = QFile::decodeName(resolved);
    std::free(resolved);
    return file;
}

}  // namespace

CopiedFile copy_file_with_metadata(const QString &source, const QString &given_target, CopySync sync, TargetLink link,
                                   const CopyControl &control)
{
    const QByteArray source_name = QFile::encodeName(source);
    struct stat before;
    if (::stat(source_name.constData(), &before) != 0)
        fail("Cannot read", source, errno);
    if (!S_ISREG(before.st_mode))
        throw NotRegularFileError(
            QStringLiteral("Not a regular file (folder, FIFO, socket or device): '%1'").arg(source).toStdString());

    // O_NONBLOCK keeps a file swapped for a FIFO since the stat from blocking the open;
    // reads of a regular file ignore it.
    Descriptor input(::open(source_name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (input.get() < 0)
        fail("Cannot open", source, errno);
    const QString target = link == TargetLink::Follow ? file_behind_link(given_target) : given_target;
    const QString folder = QFileInfo(target).path();
    const QByteArray folder_name = QFile::encodeName(folder);
    const qint64 tick = control.tick_ns ? *control.tick_ns : file_time_tick_ns(input.get());
    StopFlag never;  // a copy nobody stops still waits on a flag, never in a plain sleep
    StopFlag &stop = control.stop ? *control.stop : never;
    for (int read = 1;; ++read) {
        const qint64 read_began = now_ns();
        struct stat info;
        if (::fstat(input.get(), &info) != 0)
            fail("Cannot read", source, errno);
        if (!S_ISREG(info.st_mode))
            throw NotRegularFileError(QStringLiteral("Not a regular file: '%1'").arg(source).toStdString());

        PendingFile output(folder_name);
        if (output.fd() < 0)
            fail("Cannot create a file in", folder, errno);
        const bool sparse = qint64(info.st_blocks) * 512 < qint64(info.st_size);
        const Side failed = copy_content(input.get(), output.fd(), info.st_size, sparse, stop);
        if (failed == Side::source)
            fail("Cannot read", source, errno);
        if (failed == Side::target)
            fail("Cannot write", target, errno);
        call(hooks().read, source);
        if (failed == Side::stopped || stop.requested())
            throw CopyStopped{};
        // A write during the read leaves part old, part new content: never a version.
        struct stat after;
        if (::fstat(input.get(), &after) != 0)
            fail("Cannot read", source, errno);
        if (!same_version(info, after) || !settled(input.get(), info, output.fd(), read_began, tick, stop, source)) {
            if (read == MAX_READS)
                throw std::runtime_error(
                    QStringLiteral("'%1' changed while it was being copied").arg(source).toStdString());
            continue;
        }

        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        if (::fchmod(output.fd(), info.st_mode & 07777) != 0)
            fail("Cannot set the permissions of", target, errno);
        if (::futimens(output.fd(), times) != 0)
            fail("Cannot set the times of", target, errno);
        if (sync == CopySync::Synced && ::fsync(output.fd()) != 0)
            fail("Cannot write", target, errno);
        output.publish(QFile::encodeName(target), target);
        if (sync == CopySync::Synced)
            sync_folder(folder_name, folder);
        return {timespec_ns(info.st_mtim), qint64(info.st_size)};
    }
}

void set_copy_read_hook(std::function<void(const QString &source)> hook) { hooks().read = std::move(hook); }

void set_copy_tick_hook(std::function<void(const QString &source)> hook) { hooks().tick = std::move(hook); }

bool same_content(const QString &a, const QString &b)
{
    Descriptor first(::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    Descriptor second(::open(QFile::encodeName(b).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat first_info, second_info;
    if (first.get() < 0 || second.get() < 0 || ::fstat(first.get(), &first_info) != 0
        || ::fstat(second.get(), &second_info) != 0 || !S_ISREG(first_info.st_mode) || !S_ISREG(second_info.st_mode)
        || first_info.st_size != second_info.st_size)
        return false;
    return same_bytes(first.get(), second.get(), first_info.st_size);
}

void flush_file_system(const QString &path)
{
    Descriptor folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::syncfs(folder.get()) != 0)
        fail("Cannot write to the disk", path, errno);
}

void make_folders(const QString &path)
{
    if (path.isEmpty())
        throw std::runtime_error("No folder given");
    const QByteArray name = QFile::encodeName(path);
    struct stat existing;
    if (::stat(name.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return;
    // Each prefix that ends at a separator, then the whole path.
    for (qsizetype end = 1; end <= name.size(); ++end) {
        if (end < name.size() && name.at(end) != '/')
            continue;
        const QByteArray part = name.left(end);
        if (::mkdir(part.constData(), 0777) == 0)
            continue;
        const int error = errno;
        struct stat info;
        if (::stat(part.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        fail("Cannot create folder", QFile::decodeName(part), error == EEXIST ? ENOTDIR : error);
    }
}

void keep_file_under(const QString &source, const QString &target, CopySync sync)
{
    Descriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info;
    // What is no regular file, or cannot be opened, the copy refuses with its own text.
    if (input.get() < 0 || ::fstat(input.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        copy_file_with_metadata(source, target, sync);
        return;
    }
    const QString folder = QFileInfo(target).path();
    const QByteArray folder_name = QFile::encodeName(folder);
    const QByteArray temp_name = link_to_temp_name(input.get(), folder_name);
    if (temp_name.isEmpty()) {
        // No hard links on this file system, or none between the two names' file systems.
        if (errno == EPERM || errno == EXDEV || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) {
            copy_file_with_metadata(source, target, sync);
            return;
        }
        fail("Cannot create a file in", folder, errno);
    }
    const auto give_up = [&temp_name](const char *what, const QString &path, int error) {
        ::unlink(temp_name.constData());
        fail(what, path, error);
    };
    if (sync == CopySync::Synced && ::fsync(input.get()) != 0)
        give_up("Cannot write", source, errno);
    const QByteArray target_name = QFile::encodeName(target);
    struct stat existing;
    // Where target is a name of the file already, rename does nothing and would leave the temporary name.
    if (::lstat(target_name.constData(), &existing) == 0 && existing.st_dev == info.st_dev
        && existing.st_ino == info.st_ino)
        ::unlink(temp_name.constData());
    else if (::rename(temp_name.constData(), target_name.constData()) != 0)
        give_up("Cannot replace", target, errno);
    if (sync == CopySync::Synced)
        sync_folder(folder_name, folder);
}
