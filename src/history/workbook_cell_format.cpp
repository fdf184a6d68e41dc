#include "workbook_cell_format.h"

#include "line_table.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace {

// The first section of a format code with quoted text, escaped characters,
// fill and padding characters, AM/PM markers and [colour]/[$-locale] blocks
// removed, lower-cased; elapsed-time blocks like [h] become their letter and set *elapsed.
QString date_letters_of(const QString &code, bool *elapsed)
{
    QString letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, (close < 0 ? code.size() : close) - i - 1).toLower();
            if (!inside.isEmpty() && (inside.count(inside.at(0)) == inside.size()) &&
                QStringLiteral("hms").contains(inside.at(0))) {
                letters += inside.at(0);
                *elapsed = true;
            }
            i = close < 0 ? code.size() : close;
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            i += 4;
        } else if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            i += 2;
        } else {
            letters += c.toLower();
        }
    }
    return letters;
}

QString format_plain_number(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Day 0 of the 1900 system is 1899-12-31, and day 60 is the 29 February 1900
// the format counts although it never was; from day 61 on the dates are right.
QDate date_of_serial_day(qint64 day, bool date1904)
{
    if (date1904)
        return QDate(1904, 1, 1).addDays(day);
    return day < 61 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
}

QString two_digits(qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

}  // namespace

NumberKind number_kind(int format_id, const QString &format_code)
{
    if (format_code.isEmpty()) {
        if (format_id >= 14 && format_id <= 17)
            return NumberKind::Date;
        if (format_id == 46)
            return NumberKind::Elapsed;
        if ((format_id >= 18 && format_id <= 21) || format_id == 45 || format_id == 47)
            return NumberKind::Time;
        return format_id == 22 ? NumberKind::DateTime : NumberKind::Number;
    }
    bool elapsed = false;
    const QString letters = date_letters_of(format_code, &elapsed);
    const bool time = letters.contains(QLatin1Char('h')) || letters.contains(QLatin1Char('s'));
    // "m" alone is a month; beside hours or seconds it is minutes.
    const bool date = letters.contains(QLatin1Char('d')) || letters.contains(QLatin1Char('y')) ||
                      (!time && letters.contains(QLatin1Char('m')));
    if (date && time)
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (elapsed)
        return NumberKind::Elapsed;
    return time ? NumberKind::Time : NumberKind::Number;
}

QString format_number(const QString &stored, NumberKind kind, bool date1904)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return stored;
    // Beyond 9999-12-31, or before the epoch, a date format shows no date.
    const qint64 days_to_10000 = date1904 ? 2957004 : 2958466;
    if (kind == NumberKind::Number || value < 0 || value >= days_to_10000)
        return format_plain_number(value);

    // A value within half a second of the end of 9999 would round into year 10000.
    const qint64 seconds = std::min(std::llround(value * 86400.0), days_to_10000 * 86400 - 1);
    const qint64 day = seconds / 86400;
    const qint64 second_of_day = seconds % 86400;
    const QString date = date_of_serial_day(day, date1904).toString(Qt::ISODate);
    const QString time_of_day = two_digits(second_of_day / 3600) + ":" + two_digits(second_of_day / 60 % 60) + ":" +
                                two_digits(second_of_day % 60);
    switch (kind) {
    case NumberKind::Date:
        return date;
    case NumberKind::DateTime:
        return date + " " + time_of_day;
    case NumberKind::Time:
        return time_of_day;
    case NumberKind::Elapsed:
        return two_digits(seconds / 3600) + ":" + two_digits(second_of_day / 60 % 60) + ":" +
               two_digits(second_of_day % 60);
    case NumberKind::Number:
        break;
    }
    return format_plain_number(value);
}

QString decode_xml_string_escapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x') &&
            text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                result += QChar(code);
                i += 6;
                continue;
            }
        }
        result += text.at(i);
    }
    return result;
}

QString escape_cell_text(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            result += QLatin1String("\\\\");
            break;
        case '\t':
            result += QLatin1String("\\t");
            break;
        case '\n':
            result += QLatin1String("\\n");
            break;
        case '\r':
            result += QLatin1String("\\r");
            break;
        default:
            // The other line ends, which would split the row's line in a comparison.
            if (is_line_end_unit(c.unicode()))
                result += QLatin1String("\\u")
                          + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
            else
                result += c;
        }
    }
    return result;
}
