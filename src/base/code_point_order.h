#pragma once

#include <QString>

// a before b by Unicode code points, without locale collation. QString's own
// comparison goes by UTF-16 units, which puts names beyond U+FFFF before U+E000..U+FFFF.
bool code_point_less(const QString &a, const QString &b);
