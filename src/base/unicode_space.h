#pragma once

#include <QString>

// Unicode white space as Python's str.isspace sees it: QChar::isSpace misses
// the separators U+001C..U+001F, which stored texts may carry.
bool is_unicode_space(QChar c);

// The text without white space at either end. A byte-order mark is not white space.
QString strip_unicode_space(const QString &text);
