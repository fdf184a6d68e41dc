#pragma once

// Files a test lays out for itself and reads back. A fixture file that cannot be
// written or timed ends the test program at once: every later check would look at
// the wrong tree.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Replaces path's content, making its folders first.
void write_file(const QString &path, const QByteArray &content = "data");
// size bytes; when mtime_offset is not negative, modified that many seconds after
// 2024-01-01 00:00:00.250 local time, a moment with a fraction of a second.
void write_file(const QString &path, int size, int mtime_offset = -1);
// Adds content at the end of path, making the file and its folders when missing.
void append_file(const QString &path, const QByteArray &content);
void set_mtime(const QString &path, const QDateTime &time);

// "<unreadable>" where path cannot be read, so it never equals a content a test wrote.
QByteArray read_file(const QString &path);

// A file of tests/data in the source tree, which CTest names.
QString test_data(const QString &name);

// The lines of the test's log file so far (none before setup_logging has run).
QStringList log_lines();
