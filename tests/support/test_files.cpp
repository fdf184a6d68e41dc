/*
 * Writes, times and reads the files tests work on. Both write_file overloads and append_file go
 * through write_with, which makes the parent folders and ends the program on failure, while the
 * readers return a fallback value instead.
 */
#include "support/test_files.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void write_with(const QString &path, const QByteArray &content, QIODevice::OpenMode mode)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The flush pushes buffered bytes out here, so a late write error is caught too.
    if (!file.open(mode) || file.write(content) != content.size() || !file.flush())
        qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

void write_file(const QString &path, const QByteArray &content)
{
    write_with(path, content, QIODevice::WriteOnly | QIODevice::Truncate);
}

void write_file(const QString &path, int size, int mtime_offset)
{
    write_file(path, QByteArray(size, 'x'));
    // An offset of 60 gives 00:01:00.250, and the default -1 keeps the time of writing.
    if (mtime_offset >= 0)
        set_mtime(path, QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0, 250)).addSecs(mtime_offset));
}

void append_file(const QString &path, const QByteArray &content)
{
    write_with(path, content, QIODevice::WriteOnly | QIODevice::Append);
}

void set_mtime(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // setFileTime needs an open file, and ReadWrite opens it without truncating the content.
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(time, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QString test_data(const QString &name)
{
    return QString::fromLocal8Bit(qgetenv("WENDLECOVE_SOURCE_DIR")) + "/tests/data/" + name;
}

QStringList log_lines()
{
    QFile file(TestEnvironment::current().home() + "/.wendlecove_logs/wendlecove.log");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the piece after the final newline, so "a\nb\n" gives two lines;
    // blank lines vanish too.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}
