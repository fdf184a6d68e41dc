#pragma once

// A source folder and a backup folder of timestamp folders for the version browser's
// tests; each test case takes fresh folders, so cases never see each other's files.

#include "history/ui/line_view.h"
#include "history/ui/version_browser.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

inline qint64 mtime_of(const QString &path) { return QFileInfo(path).lastModified().toSecsSinceEpoch(); }

// The preview once the selected copy's text has been read.
inline QString shown_preview(VersionBrowser &browser)
{
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!browser.preview_pending(), 30000); }();
    return browser.preview->toPlainText();
}

struct VersionFolders {
    QString root;
    QString source;
    QString backup;

    explicit VersionFolders(const QString &name) : root(TestEnvironment::current().make_folder(name))
    {
        source = root + "/source";
        backup = root + "/backup";
        QDir().mkpath(source);
        QDir().mkpath(backup);
    }

    // relative: the file's path under the source folder ("notes.txt", "docs/a.txt").
    QString source_file(const QString &relative) const { return source + "/" + relative; }
    QString root_file(const QString &name) const { return root + "/" + name; }

    // The copy a run in folder made of relative, holding bytes.
    QString add_copy(const QString &folder, const QString &relative, const QByteArray &bytes) const
    {
        const QString path = backup + "/" + folder + "/" + relative;
        write_file(path, bytes);
        return path;
    }

    // Timestamp folders that hold other files only, a plain file named like a
    // timestamp folder, and a hidden folder: none of them is a version of relative.
    void add_junk(const QString &relative) const
    {
        add_copy("20250101_000000", "other.txt", "x");
        write_file(backup + "/20991231_235959", "a plain file");
        write_file(backup + "/.hidden/unrelated.txt", "x");
        QDir().mkpath(backup + "/20250102_000000/" + relative + ".d");
    }
};
