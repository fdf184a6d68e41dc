#pragma once

// Small file-system helpers shared by the backup tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include "base/source_walk.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace fixture {

using ::log_lines;
using ::read_file;
using ::write_file;

// Modification time set to the nanosecond. The access time goes to 2100, after every
// change time, so reading the file (or its copy) never moves it under relatime.
inline void set_times(const QString &path, qint64 seconds, long nanoseconds)
{
    const struct timespec times[2] = {{4102444800, nanoseconds / 2 + 1}, {seconds, nanoseconds}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set times of %s", qPrintable(path));
}

inline struct stat stat_of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// What a copy must carry of its source: content, permission bits, and access and
// modification times (set by set_times, so reads leave the access time alone).
struct FileImage {
    QByteArray content;
    mode_t mode = 0;
    struct timespec atime {
    }, mtime{};
};

inline FileImage image_of(const QString &path)
{
    const struct stat info = stat_of(path);
    return {read_file(path), info.st_mode, info.st_atim, info.st_mtim};
}

inline bool same_image(const FileImage &a, const FileImage &b)
{
    return a.content == b.content && a.mode == b.mode && S_ISREG(b.mode) && a.mtime.tv_sec == b.mtime.tv_sec
           && a.mtime.tv_nsec == b.mtime.tv_nsec && a.atime.tv_sec == b.atime.tv_sec
           && a.atime.tv_nsec == b.atime.tv_nsec;
}

inline void make_fifo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
        qFatal("cannot make FIFO %s", qPrintable(path));
}

// A file of the given size without disk blocks.
inline void make_sparse(const QString &path, qint64 size)
{
    write_file(path, QByteArray());
    QFile file(path);
    if (!file.resize(size))
        qFatal("cannot resize %s", qPrintable(path));
}

// Every file below folder, as paths relative to it, sorted.
inline QStringList files_below(const QString &folder)
{
    QStringList found;
    const QDir base(folder);
    std::function<void(const QString &)> walk = [&](const QString &path) {
        const QDir dir(path);
        for (const QFileInfo &info :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (info.isDir() && !info.isSymLink())
                walk(info.filePath());
            else
                found.append(base.relativeFilePath(info.filePath()));
        }
    };
    walk(folder);
    found.sort();
    return found;
}

// An entry named by raw bytes, which Qt's own calls cannot spell when they are not
// UTF-8: a folder holding one file, or a file. Removed again with the object, since the
// test folder's own removal cannot spell it either.
class RawEntry {
public:
    RawEntry(const QString &parent, const QByteArray &raw_name, bool folder)
        : raw_(QFile::encodeName(parent) + "/" + raw_name), folder_(folder)
    {
        if ((folder && ::mkdir(raw_.constData(), 0755) != 0)
            || ::close(::open(file().constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)) != 0)
            qFatal("cannot make %s", raw_.constData());
    }
    ~RawEntry()
    {
        ::unlink(file().constData());
        if (folder_)
            ::rmdir(raw_.constData());
    }
    RawEntry(const RawEntry &) = delete;
    RawEntry &operator=(const RawEntry &) = delete;

    // Its path as a walk decodes it.
    QString path() const { return QFile::decodeName(raw_); }

private:
    QByteArray file() const { return folder_ ? raw_ + "/inside.txt" : raw_; }
    QByteArray raw_;
    bool folder_;
};

// Table rows of entries a walk meets but no copy can reach: raw_name and folder for
// UnreachableEntry, and the reason a scan and a run give for it.
inline void add_unreachable_entry_rows()
{
    QTest::addColumn<QByteArray>("raw_name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder without permission")
        << QByteArray("private") << true << "the folder cannot be read: Permission denied";
    QTest::newRow("folder name not UTF-8")
        << QByteArray("bad\xff") << true << "its name is not valid UTF-8, so nothing in it can be copied";
    // Its copy failed as "Cannot read '...': No such file or directory" although it exists.
    QTest::newRow("file name not UTF-8") << QByteArray("bad\xff.txt") << false
                                         << "its name is not valid UTF-8, so it cannot be copied";
}

// One entry of those rows in parent. As root every folder can be read, so the listing
// of "private" is denied through the walk's seam, until the object goes.
class UnreachableEntry {
public:
    UnreachableEntry(const QString &parent, const QByteArray &raw_name, bool folder) : entry_(parent, raw_name, folder)
    {
        const QString denied = parent + "/private";
        set_folder_listing_hook([denied](const QString &path) { return path == denied ? EACCES : 0; });
    }
    ~UnreachableEntry() { set_folder_listing_hook({}); }
    QString path() const { return entry_.path(); }

private:
    RawEntry entry_;
};

// For its lifetime this thread checks permissions as the files' owner would: root's
// overrides of read and search permission are set aside, and put back after. Fails
// (ok() false) where the process holds no such capability.
class OwnerPermissionsOnly {
public:
    OwnerPermissionsOnly()
    {
        ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = ok_ && ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~OwnerPermissionsOnly()
    {
        if (ok_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    OwnerPermissionsOnly(const OwnerPermissionsOnly &) = delete;
    OwnerPermissionsOnly &operator=(const OwnerPermissionsOnly &) = delete;
    bool ok() const { return ok_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

inline int log_count() { return int(log_lines().size()); }

// The lines written after the first count lines.
inline QStringList log_since(int count) { return log_lines().mid(count); }

}  // namespace fixture
