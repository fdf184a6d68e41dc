/*
 * Judges white space one UTF-16 unit at a time and trims both ends by that test, so text of
 * nothing but white space comes out empty.
 */
#include "base/unicode_space.h"

bool is_unicode_space(QChar c)
{
    const char16_t u = c.unicode();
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
    return text.mid(begin, end - begin);
}
