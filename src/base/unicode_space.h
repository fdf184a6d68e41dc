#pragma once

#include <QString>

#include <string_view>

// Unicode white space as Python's str.isspace sees it: QChar::isSpace misses
// the separators U+001C..U+001F, which stored texts may carry.
bool is_unicode_space(QChar c);

// The text without white space at either end. A byte-order mark is not white space.
QString strip_unicode_space(const QString &text);

// Blank: empty or nothing but white space (the set of is_unicode_space).
bool is_blank_text(const QString &text);
bool is_blank_text(std::string_view utf8);
