#pragma once

#include <QString>

#include <sys/stat.h>

// Device and inode name a folder whatever path reaches it; equal ids mean equal
// canonical paths.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid = false;
    bool is(const struct stat &info) const { return valid && info.st_dev == device && info.st_ino == inode; }
    bool operator==(const FolderId &other) const
    {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
};

// The id of the folder at path, links followed; invalid when path is empty or names no folder.
FolderId folder_id(const QString &path);
