#include "history/workbook_cell_format.h"

#include "base/utf8_code_point.h"
#include "history/line_table.h"
#include "history/xml_part.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// The date and time letters of a format code's first section, read in one
// pass. Quoted text, escaped characters, fill and padding characters, AM/PM
// markers and [colour]/[$-locale] blocks say nothing; an elapsed-time block like
// [h] counts as its letter and makes the format elapsed.
struct DateLetters {
    bool day_or_year = false;
    bool month_or_minute = false;
    bool hour_or_second = false;
    bool elapsed = false;

    void add(QChar letter)
    {
        const char16_t c = letter.toLower().unicode();
        day_or_year = day_or_year || c == u'd' || c == u'y';
        month_or_minute = month_or_minute || c == u'm';
        hour_or_second = hour_or_second || c == u'h' || c == u's';
    }
};

// Whether a bracket block ("h", "mm", "SS") is one of h, m or s repeated.
bool is_elapsed_block(QStringView inside)
{
    if (inside.isEmpty())
        return false;
    const QChar first = inside.front().toLower();
    if (first != u'h' && first != u'm' && first != u's')
        return false;
    return std::all_of(inside.begin(), inside.end(), [first](QChar c) { return c.toLower() == first; });
}

DateLetters date_letters_of(QStringView code)
{
    DateLetters letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u';')
            break;
        if (c == u'"' || c == u'[') {
            const qsizetype close = code.indexOf(c == u'"' ? u'"' : u']', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            if (c == u'[' && is_elapsed_block(code.mid(i + 1, end - i - 1))) {
                letters.add(code.at(i + 1));
                letters.elapsed = true;
            }
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (code.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            i += 4;
        } else if (code.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            i += 2;
        } else {
            letters.add(c);
        }
    }
    return letters;
}

// Expects a finite value, which append_number checks first; the digit handling below has no form
// for infinity or NaN.
void append_plain_number(std::string &out, double value)
{
    char buffer[32];
    // Below this bound the cast to a 64-bit integer is exact; negative zero also comes out as "0"
    // here.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value)).ptr;
        out.append(buffer, size_t(end - buffer));
        return;
    }
    // The shortest digits that read back exactly, written in fixed or in
    // exponent form, whichever is shorter (the fixed one on a tie).
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, size_t(end - buffer));
    const size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    // `negative` serves as an offset of 0 or 1 that leaves out the minus sign: "-1.25e-03" gives
    // the digits "125".
    for (const char c : scientific.substr(negative, e - negative))
        if (c != '.')
            digits += c;
    int exponent = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), scientific.data() + scientific.size(),
                    exponent);
    std::string fixed;
    if (exponent < 0) {
        // Digits "125" with exponent -3 become "0." + "00" + "125", that is 0.00125.
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (digits.size() <= size_t(exponent) + 1) {
        // The point falls at or after the last digit, so zeros fill up: "1" with exponent 20 gets
        // 20 zeros, and the length test below then prefers "1e+20".
        fixed = digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
    } else {
        // The point falls among the digits: "12345" with exponent 3 gives "1234.5".
        fixed = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    }
    // `fixed` has no sign yet, so the sign is left out of the other length as well.
    if (fixed.size() > scientific.size() - negative) {
        out += scientific;
        return;
    }
    if (negative)
        out += '-';
    out += fixed;
}

// A number as the file stores it: optional blanks around, an optional sign.
bool parse_number(std::string_view stored, double *value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!stored.empty() && blank(stored.front()))
        stored.remove_prefix(1);
    while (!stored.empty() && blank(stored.back()))
        stored.remove_suffix(1);
    // from_chars rejects a leading plus, so one is removed; "+-5" keeps its plus and therefore
    // fails.
    if (stored.size() > 1 && stored.front() == '+' && stored[1] != '-')
        stored.remove_prefix(1);
    // The whole text must be consumed, so "12abc" is no number. "inf" and "nan" do parse here and
    // are turned away by append_number.
    const auto result = std::from_chars(stored.data(), stored.data() + stored.size(), *value);
    return result.ec == std::errc() && result.ptr == stored.data() + stored.size() && !stored.empty();
}

// Days from 1970-01-01 to a civil date and back (Howard Hinnant's algorithms),
// exact over the whole range a cell can hold.
void civil_from_days(std::int64_t days, std::int64_t *year, unsigned *month, unsigned *day)
{
    // Moves day 0 to 0000-03-01. With years starting in March, the leap day is the last day of its
    // year.
    days += 719468;
    // An era is 400 years, or 146097 days. The adjustment for negative days makes the division
    // round down, which keeps day_of_era between 0 and 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned day_of_era = static_cast<unsigned>(days - era * 146097);
    const unsigned year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Months count from March as 0. For 1970-01-01 day_of_year is 306, which gives month 10 and so
    // January; January and February then add one to the year.
    const unsigned shifted_month = (5 * day_of_year + 2) / 153;
    *day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    *month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    *year = static_cast<std::int64_t>(year_of_era) + era * 400 + (*month <= 2);
}

// Day 0 of the 1900 system is 1899-12-31, and day 60 is the 29 February 1900
// the format counts although it never was; from day 61 on the dates are right.
std::int64_t unix_day_of_serial_day(std::int64_t day, bool date1904)
{
    const std::int64_t unix_1904_01_01 = -24107;
    const std::int64_t unix_1899_12_30 = -25569;
    if (date1904)
        return unix_1904_01_01 + day;
    // Serial 59 gives 1900-02-28, and both 60 and 61 give 1900-03-01, because the calendar has no
    // day for 60.
    return day < 61 ? unix_1899_12_30 + 1 + day : unix_1899_12_30 + day;
}

// The width is a minimum: longer values are written whole, which elapsed hours of 100 and more
// rely on.
void append_digits(std::string &out, std::int64_t value, int width)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    for (auto length = end - buffer; length < width; ++length)
        out += '0';
    out.append(buffer, size_t(end - buffer));
}

void append_date(std::string &out, std::int64_t serial_day, bool date1904)
{
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(unix_day_of_serial_day(serial_day, date1904), &year, &month, &day);
    append_digits(out, year, 4);
    out += '-';
    append_digits(out, month, 2);
    out += '-';
    append_digits(out, day, 2);
}

// Hours come separately because an elapsed time passes the full total, while minutes and seconds
// are the same within any day.
void append_clock(std::string &out, std::int64_t hours, std::int64_t second_of_day)
{
    append_digits(out, hours, 2);
    out += ':';
    append_digits(out, second_of_day / 60 % 60, 2);
    out += ':';
    append_digits(out, second_of_day % 60, 2);
}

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
    const DateLetters letters = date_letters_of(format_code);
    const bool time = letters.hour_or_second;
    // "m" alone is a month; beside hours or seconds it is minutes.
    const bool date = letters.day_or_year || (!time && letters.month_or_minute);
    if (date && time)
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (letters.elapsed)
        return NumberKind::Elapsed;
    return time ? NumberKind::Time : NumberKind::Number;
}

void NumberFormatKinds::add_code(int format_id, const QString &format_code)
{
    kinds_of_codes_.insert(format_id, number_kind(format_id, format_code));
}

NumberKind NumberFormatKinds::kind(int format_id) const
{
    const auto found = kinds_of_codes_.constFind(format_id);
    return found != kinds_of_codes_.constEnd() ? *found : number_kind(format_id, QString());
}

bool append_number(std::string &out, std::string_view stored, NumberKind kind, bool date1904)
{
    double value = 0;
    if (!parse_number(stored, &value) || !std::isfinite(value))
        return false;
    // Beyond 9999-12-31, or before the epoch, a date format shows no date.
    const std::int64_t days_to_10000 = date1904 ? 2957004 : 2958466;
    // These values fall back to plain digits and still count as added; serial 0 is within the
    // range.
    if (kind == NumberKind::Number || value < 0 || value >= days_to_10000) {
        append_plain_number(out, value);
        return true;
    }

    // A value within half a second of the end of 9999 would round into year 10000.
    const std::int64_t seconds = std::min<std::int64_t>(std::llround(value * 86400.0), days_to_10000 * 86400 - 1);
    // Day and clock are split only after rounding, so a carry reaches both: 1.999999 rounds to
    // 172800 seconds, which is day 2 at 00:00:00. In the 1900 system 45000.5 gives 2023-03-15 and
    // 12:00:00.
    const std::int64_t day = seconds / 86400;
    const std::int64_t second_of_day = seconds % 86400;
    if (kind == NumberKind::Date || kind == NumberKind::DateTime)
        append_date(out, day, date1904);
    if (kind == NumberKind::DateTime)
        out += ' ';
    // For 1.5 the total is 129600 seconds: Elapsed prints 36:00:00, Time prints 12:00:00.
    if (kind != NumberKind::Date)
        append_clock(out, kind == NumberKind::Elapsed ? seconds / 3600 : second_of_day / 3600, second_of_day);
    return true;
}

QString format_number(const QString &stored, NumberKind kind, bool date1904)
{
    std::string out;
    if (!append_number(out, stored.toStdString(), kind, date1904))
        return stored;
    return utf16_of(out);
}

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The unit of "_xHHHH_" at text[i], or -1.
int escaped_unit_at(std::string_view text, size_t i)
{
    // An escape takes seven bytes, so the last one must lie inside the text; an index past the end
    // also gives -1. The x must be lower case.
    if (i + 6 >= text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return -1;
    int unit = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        const int digit = hex_digit(text[k]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

std::string decode_xml_string_escapes(std::string_view text)
{
    if (text.find("_x") == std::string_view::npos)
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Decoded output is not scanned again: "_x005F_x000D_" gives the literal text "_x000D_",
        // not a carriage return.
        const int unit = escaped_unit_at(text, i);
        if (unit < 0) {
            result += text[i];
            continue;
        }
        // Stands on the closing underscore; the loop's step moves past it.
        i += 6;
        char32_t c = char32_t(unit);
        if (unit >= 0xD800 && unit < 0xDC00) {  // a pair of escaped surrogates is one character
            const int low = escaped_unit_at(text, i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example, D83D and DE00 combine to 0x10000 + 0xF400 + 0x200 = U+1F600.
                c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                i += 7;
            }
        }
        append_utf8(result, c);
    }
    return result;
}

QString decode_xml_string_escapes(const QString &text)
{
    return utf16_of(decode_xml_string_escapes(text.toStdString()));
}

// Unchanged text is copied in runs between escapes. Doubling the backslash keeps a typed \t
// distinct from a real tab.
void append_escaped_cell_text(std::string &out, std::string_view utf8)
{
    size_t plain = 0;  // the start of the run not yet copied
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[i]);
        size_t length = 1;
        // Only bytes below 0x20, the backslash and three-byte or C2 sequences can need an escape.
        const bool candidate = byte < 0x20 || byte == '\\' || byte == 0xC2 || byte == 0xE2;
        const char32_t c = candidate ? code_point_at(utf8, i, &length) : 0;
        const char *escape = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        // The other line ends, which would split the row's line in a comparison.
        const bool other_line_end = candidate && !escape && c < 0x10000 && is_line_end_unit(char16_t(c));
        if (!candidate || (!escape && !other_line_end)) {
            // The bytes stay in the pending run; a decoded candidate is passed over by its whole
            // sequence.
            i += candidate ? length : 1;
            continue;
        }
        // The run before the character must go out ahead of its escape to keep the order.
        out.append(utf8.data() + plain, i - plain);
        if (escape) {
            out += escape;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
        i += length;
        plain = i;
    }
    // Copies what follows the last escape, or the whole text when nothing was escaped.
    out.append(utf8.data() + plain, utf8.size() - plain);
}

QString escape_cell_text(const QString &text)
{
    std::string out;
    append_escaped_cell_text(out, text.toStdString());
    return utf16_of(out);
}
