#include "file_copy.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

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

// Closes the descriptor when the scope ends unless it was closed on purpose.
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
    // Closing can report a write error (NFS, quotas), so its result counts.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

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

}  // namespace

qint64 copy_file_with_metadata(const QString &source, const QString &target)
{
    const QByteArray source_name = QFile::encodeName(source);
    struct stat before;
    if (::stat(source_name.constData(), &before) != 0)
        fail("Cannot read", source, errno);
    if (!S_ISREG(before.st_mode))
        throw std::runtime_error(
            QStringLiteral("Not a regular file (folder, FIFO, socket or device): '%1'").arg(source).toStdString());

    // O_NONBLOCK keeps a file swapped for a FIFO since the stat from blocking the open.
    Descriptor input(::open(source_name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (input.get() < 0)
        fail("Cannot open", source, errno);
    struct stat info;
    if (::fstat(input.get(), &info) != 0)
        fail("Cannot read", source, errno);
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error(QStringLiteral("Not a regular file: '%1'").arg(source).toStdString());
    ::fcntl(input.get(), F_SETFL, ::fcntl(input.get(), F_GETFL) & ~O_NONBLOCK);

    // The temporary name matches the temporary-name rules, so a watcher ignores it.
    const QString folder = QFileInfo(target).path();
    QByteArray temp_name = QFile::encodeName(folder) + "/.~wendlecove-XXXXXX.tmp";
    Descriptor output(::mkostemps(temp_name.data(), 4, O_CLOEXEC));
    if (output.get() < 0)
        fail("Cannot create a file in", folder, errno);

    const auto discard = [&](const char *what, const QString &path, int error) {
        ::unlink(temp_name.constData());
        fail(what, path, error);
    };
    const Side failed = copy_content(input.get(), output.get(), info.st_size);
    if (failed == Side::source)
        discard("Cannot read", source, errno);
    if (failed == Side::target)
        discard("Cannot write", target, errno);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(output.get(), info.st_mode & 07777) != 0)
        discard("Cannot set the permissions of", target, errno);
    if (::futimens(output.get(), times) != 0)
        discard("Cannot set the times of", target, errno);
    if (output.close() != 0)
        discard("Cannot write", target, errno);
    if (::rename(temp_name.constData(), QFile::encodeName(target).constData()) != 0)
        discard("Cannot replace", target, errno);
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

void make_folders(const QString &path)
{
    if (path.isEmpty())
        throw std::runtime_error("No folder given");
    QByteArray name = QFile::encodeName(path);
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
