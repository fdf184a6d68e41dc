/*
 * Forms path keys without doubling the slash: "/a" and "/a/" joined with "b" both give "/a/b".
 */
#include "source_walk.h"

QString join_path(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

void walk_source_files(const QString &, const QString &,
                       const std::function<void(const QString &, const QString &)> &)
{
}
