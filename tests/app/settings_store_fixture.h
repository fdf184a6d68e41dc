#pragma once

// The settings store file of the test's temporary XDG_CONFIG_HOME, written and read
// by hand: QSettings' in-process cache would hand back real bools where a new
// process reads texts.

#include "test_environment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

inline QString store_path()
{
    return TestEnvironment::current().config_home() + "/FolderBackupTool/FolderMonitor.conf";
}

// Replaces the store with [General] and lines. Each write gets a modification time of
// its own, so QSettings' cache always notices the change.
inline void write_store(const QString &lines)
{
    static int writes = 0;
    QDir().mkpath(QFileInfo(store_path()).path());
    QFile file(store_path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the settings store");
    file.write("[General]\n" + lines.toUtf8());
    file.flush();
    file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)).addSecs(++writes),
                     QFileDevice::FileModificationTime);
}

inline QString stored_text()
{
    QFile file(store_path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
