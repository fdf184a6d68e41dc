/*
 * One white-space test serves trimming and both blank checks, so changing it shifts all of them.
 */
#include "base/unicode_space.h"

#include "base/utf8_code_point.h"

bool is_unicode_space(QChar c)
{
    const char16_t u = c.unicode();
    // isSpace leaves out the control characters U+001C to U+001F, so they are added.
    return c.isSpace() || (u >= 0x1C && u <= 0x1F);
}

QString strip_unicode_space(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_unicode_space(text.at(begin)))
        ++begin;
    while (end > begin && is_unicode_space(text.at(end - 1)))
        --end;
    // All-blank text leaves begin equal to end, hence a length of 0.
    return text.mid(begin, end - begin);
}

bool is_blank_text(const QString &text) { return strip_unicode_space(text).isEmpty(); }

bool is_blank_text(std::string_view utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 1;
        const char32_t c = code_point_at(utf8, i, &length);
        // Every white space character lies in the first plane.
        if (c >= 0x10000 || !is_unicode_space(QChar(char16_t(c))))
            return false;
        i += length;
    }
    // Also reached for an empty view, which counts as blank.
    return true;
}
