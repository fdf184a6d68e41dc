/*
 * Adds a slash only where one is missing: "/" and "a" give "/a".
 */
#include "base/join_path.h"

QString join_path(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}
