#include "file_copy.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what, const QString &path, int error)
{
    const QString text = QStringLiteral("%1 '%2': %3")
                             .arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(error)));
    throw std::runtime_error(text.toStdString());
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

// Which side of a copy failed, for the error text.
enum class Side { none, source, target };

// copy_file_range lets the kernel copy (or share extents); where it cannot, plain
// reads and writes do. Returns the side that failed, with errno set.
Side copy_content(int from, int to, qint64 expected_size)
{
    bool kernel_copy = true;
    qint64 copied = 0;
    char buffer[128 * 1024];
    for (;;) {
        if (kernel_copy) {
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size_t(1) << 30, 0);
            if (n > 0) {
                copied += n;
                // The size the open file had; a file still growing is newer than the
                // time this copy carries, so the next run copies it again anyway.
                if (copied >= expected_size)
                    return Side::none;
                continue;
            }
            // Some file systems report 0 at once instead of refusing; read those plainly.
            if (n == 0 && (copied != 0 || expected_size == 0))
                return Side::none;
            if (n < 0 && errno == EINTR)
                continue;
            const bool unsupported = n == 0 || errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP
                                     || errno == EINVAL || errno == EPERM;
            if (!unsupported || copied != 0)
                return Side::target;
            kernel_copy = false;
        }
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return Side::none;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Side::source;
        }
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(to, buffer + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return Side::target;
            }
            written += w;
        }
    }
}

// A file being written that has no real name yet: an unnamed file (O_TMPFILE) where the
// file system offers one, else a temporary name that matches the temporary-name rules,
// so a watcher passes it over. Unless published, it disappears with this object.
class PendingFile {
public:
    explicit PendingFile(const QByteArray &folder) : folder_(folder)
    {
        fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
            if (link_to(target))
                return close_checked(target, target_text);
            if (errno != EEXIST)
                fail("Cannot create", target_text, errno);
            link_to_temp_name();
        }
        close_checked(target, target_text);
        if (::rename(temp_name_.constData(), target.constData()) != 0)
            fail("Cannot replace", target_text, errno);
        temp_name_.clear();
    }

private:
    static constexpr const char *TEMP_PATTERN = "/.~wendlecove-XXXXXX.tmp";
    static constexpr int TEMP_SUFFIX_LENGTH = 4;

    // Links the unnamed file under name. The descriptor itself serves where the process
    // may (root), the /proc name of the descriptor everywhere else.
    bool link_to(const QByteArray &name) const
    {
        if (::linkat(fd_, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
        const QByteArray fd_path = "/proc/self/fd/" + QByteArray::number(fd_);
        return ::linkat(AT_FDCWD, fd_path.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    }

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

    void link_to_temp_name()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = folder_ + TEMP_PATTERN;
            const QByteArray random =
                QByteArray::number(QRandomGenerator::global()->generate(), 36).rightJustified(6, '0').right(6);
            name.replace(name.indexOf("XXXXXX"), 6, random);
            if (link_to(name)) {
                temp_name_ = name;
                return;
            }
            if (errno != EEXIST)
                fail("Cannot create a file in", QFile::decodeName(folder_), errno);
        }
        fail("Cannot create a file in", QFile::decodeName(folder_), EEXIST);
    }

    QByteArray folder_;
    QByteArray temp_name_;  // empty while the file has no name
    int fd_ = -1;
};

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

qint64 copy_file_with_metadata(const QString &source, const QString &given_target, CopySync sync)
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
    Descriptor input(::open(source_name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (input.get() < 0)
        fail("Cannot open", source, errno);
    struct stat info;
    if (::fstat(input.get(), &info) != 0)
        fail("Cannot read", source, errno);
    if (!S_ISREG(info.st_mode))
        throw NotRegularFileError(QStringLiteral("Not a regular file: '%1'").arg(source).toStdString());

    const QString target = file_behind_link(given_target);
    const QString folder = QFileInfo(target).path();
    PendingFile output(QFile::encodeName(folder));
    if (output.fd() < 0)
        fail("Cannot create a file in", folder, errno);
    const Side failed = copy_content(input.get(), output.fd(), info.st_size);
    if (failed == Side::source)
        fail("Cannot read", source, errno);
    if (failed == Side::target)
        fail("Cannot write", target, errno);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(output.fd(), info.st_mode & 07777) != 0)
        fail("Cannot set the permissions of", target, errno);
    if (::futimens(output.fd(), times) != 0)
        fail("Cannot set the times of", target, errno);
    if (sync == CopySync::Synced && ::fsync(output.fd()) != 0)
        fail("Cannot write", target, errno);
    output.publish(QFile::encodeName(target), target);
    if (sync == CopySync::Synced) {
        // The new name lives in the folder's own data.
        Descriptor folder_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder_fd.get() < 0 || ::fsync(folder_fd.get()) != 0)
            fail("Cannot write", folder, errno);
    }
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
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
