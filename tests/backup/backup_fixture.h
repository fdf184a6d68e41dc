#pragma once

// Small file-system helpers shared by the backup tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "support/test_environment.h"
#include "support/test_files.h"

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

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

inline int log_count() { return int(log_lines().size()); }

// The lines written after the first count lines.
inline QStringList log_since(int count) { return log_lines().mid(count); }

}  // namespace fixture
