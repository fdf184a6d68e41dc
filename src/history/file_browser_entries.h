#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

// One row of the Restore page's file browser.
struct FileBrowserEntry {
    QString name;  // path relative to the source folder, native separators; the row's text
    QString path;  // full path; empty for the info row
    qint64 size = 0;
    double mtime = 0;  // seconds since the epoch, fractions kept
    QString type;      // lower-cased extension with its dot; "info" for the info row
};

// Whether the file a path names is a temporary file the browser leaves out.
using TemporaryFileTest = bool (*)(const QString &path);

// The file browser lists at most this many files per walk.
constexpr int MAX_BROWSER_FILES = 1000;

// The extension of a file name's last component, from its last dot on, lower-cased:
// empty without a dot or with leading dots only (".bashrc"), "." for "name.".
QString file_type(const QString &file_name);

// Appends to entries, in walk order, the files of source that is_temporary passes and whose size
// and time can be read, and ends the walk at the max_files-th. Links to folders are
// not followed and folders that cannot be read are passed over. When the walk ended
// at the cap, returns how many non-temporary names it met, readable or not: the
// files the cap kept out are those count_browser_names finds beyond that number.
std::optional<qint64> list_browser_files(const QString &source, int max_files, TemporaryFileTest is_temporary,
                                         QList<FileBrowserEntry> &entries);

// How many non-temporary file names source holds, from names alone; nothing when
// cancelled turns true first.
std::optional<qint64> count_browser_names(const QString &source, TemporaryFileTest is_temporary,
                                          const std::atomic_bool &cancelled);

// The row after a capped list: "... and {} more files".
FileBrowserEntry browser_info_row(qint64 kept_out);

// The entries whose lower-cased name contains the lower-cased search text, stably
// sorted by key ("name", "time", "size", "type"; any other key keeps their order),
// reversed for order "desc".
QList<FileBrowserEntry> search_and_sort(const QList<FileBrowserEntry> &entries, const QString &search,
                                        const QString &key, const QString &order);
