#pragma once

#include <QString>

// Joins a folder path, as given, with a relative name: the one way every path key
// of the source tree is formed.
QString join_path(const QString &folder, const QString &name);
