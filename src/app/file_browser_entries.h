#pragma once

#include <QList>
#include <QString>

// One row of the Restore page's file browser.
struct FileBrowserEntry {
    QString name;  // path relative to the source folder, native separators; the row's text
    QString path;  // full path; empty for the info row
    qint64 size = 0;
    double mtime = 0;  // seconds since the epoch, fractions kept
    QString type;      // lower-cased extension with its dot; "info" for the info row
};

// The file browser lists at most this many files per walk.
constexpr int MAX_BROWSER_FILES = 1000;

// The extension of a file name's last component, from its last dot on, lower-cased:
// empty without a dot or with leading dots only (".bashrc"), "." for "name.".
QString file_type(const QString &file_name);

// Appends to entries, in walk order, every non-temporary file of source whose size
// and time can be read, up to max_files; when the cap keeps files out, one info row
// ("... and {} more files") tells how many. Links to folders are not followed and
// folders that cannot be read are passed over.
void list_browser_files(const QString &source, int max_files, QList<FileBrowserEntry> &entries);

// The entries whose lower-cased name contains the lower-cased search text, stably
// sorted by key ("name", "time", "size", "type"; any other key keeps their order),
// reversed for order "desc".
QList<FileBrowserEntry> search_and_sort(const QList<FileBrowserEntry> &entries, const QString &search,
                                        const QString &key, const QString &order);
