#pragma once

#include <QString>

#include <functional>

// Joins a folder path, as given, with a relative name: the one way every path key
// of the source tree is formed.
QString join_path(const QString &folder, const QString &name);

// Walks source depth-first, each folder's files before its sub-folders, in listing
// order, calling visit(folder, name) for every non-folder entry (hidden files, links,
// FIFOs included; the scans judge them). Links to folders are not entered, folders
// that cannot be listed are passed over, and a folder whose canonical path is
// skip_folder's (the backup folder reached under another spelling) is not entered.
// An empty or missing source yields nothing.
void walk_source_files(const QString &source, const QString &skip_folder,
                       const std::function<void(const QString &folder, const QString &name)> &visit);
