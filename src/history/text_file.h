#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The extension of a file name (the last path component after "/" or "\"):
// from its last "." to the end, dot included, as written; empty when the name
// has no dot or only leading dots (".profile", "..txt"); "." for "name.".
QString file_extension(const QString &path);

// The name after the last "/" or "\".
QString file_base_name(const QString &path);

// ".txt", ".html", ".css", ".js", ".py", ".json", ".xml", ".csv", ".md".
const QStringList &text_extensions();
bool is_text_extension(const QString &lower_case_extension);

// Throws FileReadError unless path names a regular file (links followed):
// a FIFO or a device would block or never end.
void require_regular_file(const QString &path);

// The whole file as strict UTF-8: a leading byte-order mark stays, CRLF and
// lone CR become LF. Throws InvalidUtf8Error for invalid bytes, FileReadError
// for anything else that goes wrong.
QString read_utf8_text_file(const QString &path);
// The same text left in its checked UTF-8 bytes.
QByteArray read_utf8_text_bytes(const QString &path);

// Valid UTF-8 as text, a leading byte-order mark kept.
QString decode_utf8(QByteArrayView bytes);
