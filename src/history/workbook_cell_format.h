#pragma once

#include <QHash>
#include <QString>

#include <string>
#include <string_view>

// How a number cell's format shows its value.
// Time shows the time of day; Elapsed ("[h]:mm:ss") counts hours on past 24.
enum class NumberKind { Number, Date, Time, Elapsed, DateTime };

// The kind of a number format: built-in ids 14-17 are dates, 18-21, 45 and 47
// times of day, 46 an elapsed time, 22 date and time; a format code given in the
// workbook (which also overrides a built-in id) is classified by its date and
// time letters, a bracketed [h], [m] or [s] making it elapsed.
NumberKind number_kind(int format_id, const QString &format_code);

// The number kinds of one workbook's formats by id. Each format code is
// classified once, as it is added, however many cell formats name it.
class NumberFormatKinds {
public:
    void add_code(int format_id, const QString &format_code);
    // The kind of the code added last for the id, else of the built-in id.
    NumberKind kind(int format_id) const;

private:
    QHash<int, NumberKind> kinds_of_codes_;
};

// A stored number as the table shows it: dates and times in ISO form
// (yyyy-MM-dd, HH:mm:ss, yyyy-MM-dd HH:mm:ss), other numbers in their shortest
// exact decimal form ("42", "0.1", "1e+20"); text that is no number unchanged.
// Parsed and printed in the C locale whatever the program's locale. False
// (nothing added) for a stored text that is no finite number.
bool append_number(std::string &out, std::string_view stored, NumberKind kind, bool date1904);
QString format_number(const QString &stored, NumberKind kind, bool date1904);

// Decodes the "_xHHHH_" escapes that the file format uses for control
// characters. UTF-8 in and out; an escaped lone surrogate becomes U+FFFD.
std::string decode_xml_string_escapes(std::string_view text);
QString decode_xml_string_escapes(const QString &text);

// Escapes what would break the one-row-one-line layout or the column
// separator: backslash, tab, every character the diff treats as a line end.
void append_escaped_cell_text(std::string &out, std::string_view utf8);
QString escape_cell_text(const QString &text);
