#include "base/code_point_order.h"

namespace {

// The code point at i, stepping i past it; a lone surrogate counts as itself.
char32_t next_code_point(const QString &text, qsizetype &i)
{
    const QChar unit = text.at(i++);
    if (unit.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(i++));
    return unit.unicode();
}

}  // namespace

bool code_point_less(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t left = next_code_point(a, i);
        const char32_t right = next_code_point(b, j);
        if (left != right)
            return left < right;
    }
    return i == a.size() && j < b.size();
}
