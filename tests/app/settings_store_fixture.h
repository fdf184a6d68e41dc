#pragma once

// The settings store file of the test's temporary XDG_CONFIG_HOME, written and read
// by hand: QSettings' in-process cache would hand back real bools where a new
// process reads texts.

#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDateTime>
#include <QFile>

inline QString store_path()
{
    return TestEnvironment::current().config_home() + "/FolderBackupTool/FolderMonitor.conf";
}

// Replaces the store with [General] and lines. Each write gets a modification time of
// its own, so QSettings' cache always notices the change.
inline void write_store(const QString &lines)
{
    static int writes = 0;
    write_file(store_path(), "[General]\n" + lines.toUtf8());
    set_mtime(store_path(), QDateTime(QDate(2001, 1, 1), QTime(0, 0)).addSecs(++writes));
}

inline QString stored_text()
{
    QFile file(store_path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
