/*
 * Stats the path once; a failure or a non-folder gives the default, invalid id.
 */
#include "base/folder_id.h"

#include <QFile>

FolderId folder_id(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return {info.st_dev, info.st_ino, true};
}
