#pragma once

#include <QString>

#include <functional>

// What one stat of a path (links followed) found.
struct FileStatus {
    bool ok = false;
    QString error;  // the system's text when !ok
    qint64 size = 0;
    qint64 mtime_ns = 0;  // nanoseconds since 1970-01-01 UTC
    // An entry that stands in the tree but that no copy can reach, error saying why: a
    // sub-folder that could not be listed, or a name whose bytes are not UTF-8 (decoded,
    // it names nothing on disk).
    bool unreachable = false;
    bool folder = false;  // an unreachable sub-folder (its files are not walked)
};

// Walks source depth-first, each folder's files before its sub-folders, in listing
// order, calling visit(folder, name, status) for every entry that is not a folder
// (hidden files, FIFOs and broken links included; the caller judges them). Links to
// folders are not entered. A sub-folder that cannot be listed or entered (unless it is
// gone since its parent's listing), and a file or sub-folder whose name is not UTF-8,
// is visited as unreachable (a sub-folder after its parent's files, in the place of its
// tree). The folder skip_folder names is not entered under any spelling, so backups
// kept inside the source tree are never walked. An empty or missing source, or one that
// is no folder, yields nothing; one that cannot be listed or entered is visited as an
// unreachable sub-folder, with an empty folder and source as the name. An exception
// thrown by visit ends the walk and passes on.
void walk_source_files(
    const QString &source, const QString &skip_folder,
    const std::function<void(const QString &folder, const QString &name, const FileStatus &status)> &visit);

// A name read from a folder listing, as UTF-8 with every character kept, so that joined
// to its folder it opens the entry again (bytes that are not UTF-8 excepted).
QString decode_file_name(const char *raw);

// Seam for tests: asked with each folder's path before walk_source_files lists it; an
// errno it returns fails that listing as the system would (as root, no permission
// denies it). Not for use while walks run.
void set_folder_listing_hook(std::function<int(const QString &folder)> hook);

// The same walk in the same order by names alone, for a cheap count of a large tree:
// visit(folder, name) for every entry that is neither a folder nor a link to one
// (only links and entries of unknown type are looked up). Folders that cannot be
// listed are passed over. A visit that returns false ends the walk. Deep nesting
// costs no stack.
void walk_source_names(const QString &source,
                       const std::function<bool(const QString &folder, const QString &name)> &visit);
