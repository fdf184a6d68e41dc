#pragma once

// Helpers for the tests of a main window that runs its monitor and its worker.

#include "app/app_icon.h"
#include "backup/backup_worker.h"
#include "backup/timestamp_folders.h"
#include "settings_store_fixture.h"
#include "support/backup/idle_worker.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>

#include <fcntl.h>
#include <sys/stat.h>

// The limit of every wait for another thread or process: generous, since on a loaded
// machine they may start late, and a wait ends as soon as its condition holds.
constexpr int THREAD_WAIT_MS = 30000;

// A store with both folders and, after them, any further lines.
inline void write_folders_store(const QString &source, const QString &backup, const QString &extra = {})
{
    write_store("source_folder=" + source + "\nbackup_folder=" + backup + "\n" + extra);
}

// Puts into the timestamp folder run_name of backup a copy of source's file at
// relative_path as a run makes it: same content and modification time to the ns.
// Returns the timestamp folder's path.
inline QString keep_copy(const QString &backup, const QString &run_name, const QString &source,
                         const QString &relative_path)
{
    const QString run = backup + "/" + run_name;
    const QString from = source + "/" + relative_path;
    const QString copy = run + "/" + relative_path;
    QDir().mkpath(QFileInfo(copy).path());
    QFile::remove(copy);
    if (!QFile::copy(from, copy))
        qFatal("cannot copy a fixture file");
    struct stat info {};
    if (::stat(QFile::encodeName(from).constData(), &info) != 0)
        qFatal("cannot read a fixture file's time");
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) != 0)
        qFatal("cannot set a fixture copy's time");
    return run;
}

// The timestamp folders under backup that hold relative_path.
inline QStringList folders_holding(const QString &backup, const QString &relative_path)
{
    QStringList found;
    for (const QString &folder : list_timestamp_folders(backup))
        if (QFileInfo::exists(folder + "/" + relative_path))
            found << folder;
    return found;
}

inline QStringList status_lines(const QTextEdit *log) { return log->toPlainText().split('\n', Qt::SkipEmptyParts); }

// The fake notify-send's calls so far, each as its argument list.
inline QList<QStringList> notify_calls()
{
    QList<QStringList> calls;
    const QString log = TestEnvironment::current().notify_log();
    const QString text = QFile::exists(log) ? QString::fromUtf8(read_file(log)) : QString();
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
        calls << line.split(QChar(0x1F));
    return calls;
}

// The arguments of one notification as the program passes them to notify-send:
// its name, its icon when the program folder holds one, then title and message.
inline QStringList notify_arguments(const QString &title, const QString &message)
{
    QStringList arguments{"--app-name=Wendlecove"};
    if (!app_icon_path().isEmpty())
        arguments << "-i" << app_icon_path();
    return arguments << "--" << title << message;
}

inline void clear_notify_log() { QFile::remove(TestEnvironment::current().notify_log()); }
