#include "history/workbook_reader.h"

#include "history/line_table.h"
#include "history/package_relationships.h"
#include "history/workbook_cell_format.h"
#include "history/xml_part.h"
#include "history/zip_package.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

// Table layout, chosen so that the comparison's line diff shows exactly the
// rows that changed:
// - one line per row, cells separated by a tab, never padded to a column width;
// - every line starts at column A, and a row ends at its last non-empty cell,
//   so a cell added far to the right does not change the other rows' lines;
// - the heading line is the first row holding a value; empty rows between
//   rows with values stay as empty lines, empty rows before and after are dropped;
// - rows and cells that go back are taken in the order given, after those
//   before them: a gap is filled once, never again;
// - a row without a valid number (none, 0, negative, not digits) is the row
//   after the one before it, so it keeps a line of its own;
// - a tab, backslash or line break inside a cell is escaped (\t, \\, \n);
// - strings (shared and inline) without their phonetic runs, booleans as
//   TRUE/FALSE, error values as stored (#DIV/0!), a formula's cached value;
// - numbers in their shortest exact form, dates and times in ISO form when
//   the cell's format is a date or time format.
// A sheet without cells (or a chart sheet) gives the empty text.

namespace {

struct SheetEntry {
    QString name;
    QString relationship_id;
};

struct WorkbookPart {
    QString part;
    QVector<SheetEntry> sheets;
    bool date1904 = false;
};

WorkbookPart read_workbook_part(const ZipPackage &package)
{
    WorkbookPart workbook;
    workbook.part = read_main_part(package);
    XmlPart part(package, workbook.part);
    part.enter_root(Ns::Spreadsheet, "workbook", "workbook");
    while (part.next_start_element()) {
        if (part.is_start(Ns::Spreadsheet, "workbookPr")) {
            const std::string_view date1904 = part.attribute("date1904");
            workbook.date1904 = date1904 == "1" || date1904 == "true";
            part.skip_element();
        } else if (part.is_start(Ns::Spreadsheet, "sheets")) {
            while (part.next_child(Ns::Spreadsheet, "sheet")) {
                const std::string_view name = part.attribute("name");
                const std::string_view id = part.attribute(Ns::Relationships, "id");
                part.check_list_entry(size_t(workbook.sheets.size()) + 1, package.limits().list_entries, "sheet list",
                                      name.size() + id.size());
                workbook.sheets.append({utf16_of(name), utf16_of(id)});
                part.skip_element();
            }
        } else {
            part.skip_element();
        }
    }
    part.finish();
    return workbook;
}

// Escaping can double a text (every tab, line break and backslash takes two
// characters), so a long one is escaped in slices, each followed by a check
// of the text limit: a hostile cell fails before it is copied at twice its size.
const size_t ESCAPE_SLICE_BYTES = 1 << 20;

// Adds `text` to `out`, escaped for a cell; fails once `out` goes beyond the text limit.
void append_cell_text(const ZipPackage &package, std::string &out, std::string_view text)
{
    // Room for the text were it escaped throughout, up to just past the limit:
    // pages not written cost nothing, and a long text is never moved while it grows.
    out.reserve(size_t(
        std::min<qint64>(qint64(out.size() + 2 * text.size()), package.limits().text_bytes + 2 * ESCAPE_SLICE_BYTES)));
    for (size_t begin = 0; begin < text.size();) {
        size_t end = std::min(text.size(), begin + ESCAPE_SLICE_BYTES);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;  // a slice ends between two characters
        append_escaped_cell_text(out, text.substr(begin, end - begin));
        package.check_text_size(qint64(out.size()));
        begin = end;
    }
}

// Adds the text of a shared string item or an inline string to `out`, escaped
// for a cell: its plain text or its rich-text runs; phonetic runs (rPh) are a
// reading aid, not cell text.
void read_string_item(XmlPart &part, std::string &out)
{
    std::string text;
    while (part.next_start_element()) {
        if (part.is_start(Ns::Spreadsheet, "t")) {
            part.append_element_text(text);
        } else if (part.is_start(Ns::Spreadsheet, "r")) {
            while (part.next_child(Ns::Spreadsheet, "t"))
                part.append_element_text(text);
        } else {
            part.skip_element();
        }
    }
    text = decode_xml_string_escapes(text);
    append_cell_text(part.package(), out, text);
}

// The shared strings, escaped for a cell, end to end in one text: a string
// object each would cost more than the few bytes of XML that make one.
class SharedStrings {
public:
    size_t size() const { return ends_.size(); }
    std::string_view operator[](size_t i) const
    {
        const size_t begin = i > 0 ? ends_[i - 1] : 0;
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    // A string is made in place, at the end of the text, and then ended.
    std::string &text() { return text_; }
    size_t text_size() const { return text_.size(); }
    void end_string() { ends_.push_back(text_.size()); }

private:
    std::string text_;
    std::vector<size_t> ends_;
};

SharedStrings read_shared_strings(const ZipPackage &package, const QString &part_name)
{
    SharedStrings strings;
    if (part_name.isEmpty())
        return strings;
    XmlPart part(package, part_name);
    part.enter_root(Ns::Spreadsheet, "sst", "shared strings part");
    while (part.next_child(Ns::Spreadsheet, "si")) {
        // The strings are content, bounded by the part's size; only their count is limited here.
        part.check_list_entry(strings.size() + 1, package.limits().shared_strings, "shared string list");
        read_string_item(part, strings.text());
        strings.end_string();
    }
    part.finish();
    return strings;
}

// A whole decimal attribute; `fallback` when it is none.
int integer_attribute(std::string_view text, int fallback)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && !text.empty() ? value : fallback;
}

// The number kind of each cell format (the cell's "s" attribute indexes it).
std::vector<NumberKind> read_cell_number_kinds(const ZipPackage &package, const QString &part_name)
{
    std::vector<NumberKind> kinds;
    if (part_name.isEmpty())
        return kinds;
    XmlPart part(package, part_name);
    part.enter_root(Ns::Spreadsheet, "styleSheet", "styles part");
    NumberFormatKinds format_kinds;
    size_t format_count = 0;  // of the formats read, ids repeated or not
    std::vector<int> cell_format_ids;
    while (part.next_start_element()) {
        const bool formats = part.is_start(Ns::Spreadsheet, "numFmts");
        const bool cell_formats = part.is_start(Ns::Spreadsheet, "cellXfs");
        if (!formats && !cell_formats) {
            part.skip_element();
            continue;
        }
        while (part.next_start_element()) {
            const int id = integer_attribute(part.attribute("numFmtId"), 0);
            if (formats && part.is_start(Ns::Spreadsheet, "numFmt")) {
                const std::string_view code = part.attribute("formatCode");
                part.check_list_entry(++format_count, package.limits().list_entries, "number format list", code.size());
                format_kinds.add_code(id, utf16_of(code));
            } else if (cell_formats && part.is_start(Ns::Spreadsheet, "xf")) {
                part.check_list_entry(cell_format_ids.size() + 1, package.limits().list_entries, "cell format list");
                cell_format_ids.push_back(id);
            }
            part.skip_element();
        }
    }
    part.finish();
    for (const int id : cell_format_ids)
        kinds.push_back(format_kinds.kind(id));
    return kinds;
}

// The largest sheet the format allows; a damaged reference beyond it would
// otherwise make millions of empty cells or lines.
const int MAX_COLUMNS = 16384;
const int MAX_ROWS = 1048576;

// "BC12" gives 55; 0 when the reference holds no column letters.
int column_of_reference(std::string_view reference)
{
    int column = 0;
    for (const char c : reference) {
        if (c < 'A' || c > 'Z' || column > MAX_COLUMNS)
            break;
        column = column * 26 + (c - 'A' + 1);
    }
    return column;
}

// The number of a row from its "r" attribute. A row without one, or with one
// that is no row number (0, negative, not digits), is the row after `previous`,
// so it keeps a line of its own; a number beyond the sheet gives MAX_ROWS + 1.
int row_number_of(std::string_view reference, int previous)
{
    std::uint64_t number = 0;
    const char *end = reference.data() + reference.size();
    const auto result = std::from_chars(reference.data(), end, number);
    if (result.ptr != end || reference.empty() || (result.ec == std::errc() && number == 0))
        return previous + 1;
    return result.ec == std::errc() && number <= std::uint64_t(MAX_ROWS) ? int(number) : MAX_ROWS + 1;
}

struct SheetContext {
    XmlPart &part;
    const SharedStrings &shared_strings;
    const std::vector<NumberKind> &number_kinds;
    bool date1904;
    std::string &out;
};

// What a cell's "t" attribute makes of its stored value.
enum class CellType { Number, SharedString, InlineString, Boolean, FormulaString, AsStored };

CellType cell_type(std::string_view type)
{
    if (type.empty() || type == "n")
        return CellType::Number;
    if (type == "s")
        return CellType::SharedString;
    if (type == "inlineStr")
        return CellType::InlineString;
    if (type == "b")
        return CellType::Boolean;
    if (type == "str")
        return CellType::FormulaString;
    // Errors (#DIV/0!) and ISO dates as stored; an unknown type is read as a number.
    return type == "e" || type == "d" ? CellType::AsStored : CellType::Number;
}

// The shown value of the cell element the reader stands on, escaped: made in
// the empty `value`, or a shared string as it stands (a long one is not copied).
std::string_view read_cell_value(const SheetContext &context, std::string &value)
{
    XmlPart &part = context.part;
    const ZipPackage &package = part.package();
    const CellType type = cell_type(part.attribute("t"));
    const int style = integer_attribute(part.attribute("s"), 0);
    std::string stored;
    while (part.next_start_element()) {
        if (part.is_start(Ns::Spreadsheet, "v")) {
            part.append_element_text(stored);
        } else if (type == CellType::InlineString && part.is_start(Ns::Spreadsheet, "is")) {
            value.clear();  // the last one counts
            read_string_item(part, value);
        } else {
            part.skip_element();  // the formula itself: its cached value is in <v>
        }
    }
    if (type == CellType::InlineString || stored.empty()) {
        return value;
    } else if (type == CellType::SharedString) {
        const int index = integer_attribute(stored, -1);
        if (index < 0 || size_t(index) >= context.shared_strings.size())
            part.fail("shared string " + utf16_of(stored) + " missing for part " + part.name());
        return context.shared_strings[size_t(index)];
    } else if (type == CellType::Boolean) {
        append_cell_text(package, value, stored == "1" ? "TRUE" : stored == "0" ? "FALSE" : std::string_view(stored));
    } else if (type == CellType::FormulaString) {
        stored = decode_xml_string_escapes(stored);
        append_cell_text(package, value, stored);
    } else if (type == CellType::AsStored) {
        append_cell_text(package, value, stored);
    } else {
        const NumberKind kind = style >= 0 && size_t(style) < context.number_kinds.size()
                                    ? context.number_kinds[size_t(style)]
                                    : NumberKind::Number;
        // A number comes out as digits; only a stored text that is no number can need escapes.
        if (!append_number(value, stored, kind, context.date1904))
            append_cell_text(package, value, stored);
    }
    return value;
}

// Adds the line of the row element the reader stands on to the text; false
// when the row holds no value (nothing added). A cell goes to its column; one
// that goes back (or repeats a column) follows the cells before it in the
// order given, so a hostile row never makes its gap twice.
bool read_row_line(const SheetContext &context, std::string &value)
{
    XmlPart &part = context.part;
    int column = 0;
    int reached = 0;  // the rightmost column written
    while (part.next_child(Ns::Spreadsheet, "c")) {
        const int referenced = column_of_reference(part.attribute("r"));
        column = referenced > 0 ? referenced : column + 1;
        if (column > MAX_COLUMNS)
            part.fail("cell reference out of range in part " + part.name());
        value.clear();
        const std::string_view shown = read_cell_value(context, value);
        if (shown.empty())
            continue;
        const int separators = column > reached ? column - std::max(reached, 1) : 1;
        // Checked before the copy, so a long cell never takes the text beyond the limit.
        part.package().check_text_size(qint64(context.out.size() + size_t(separators) + shown.size()));
        context.out.append(size_t(separators), '\t');
        context.out += shown;
        reached = std::max(reached, column);
    }
    return reached > 0;
}

void read_sheet_table(const SheetContext &context)
{
    XmlPart &part = context.part;
    std::string &out = context.out;
    std::string value;  // one cell's, reused
    int row_number = 0;
    int highest_row = 0;  // of the rows with values; empty lines fill only gaps beyond it
    // Chart sheets and other sheet kinds have no sheetData and give no lines.
    if (part.next_start_element()) {
        while (part.next_child(Ns::Spreadsheet, "sheetData")) {
            while (part.next_child(Ns::Spreadsheet, "row")) {
                row_number = row_number_of(part.attribute("r"), row_number);
                if (row_number > MAX_ROWS)
                    part.fail("row number out of range in part " + part.name());
                // The line goes in place, after the line break that ends the line before it.
                const size_t line_start = out.size();
                if (highest_row > 0)
                    out += '\n';
                const size_t cells_start = out.size();
                if (!read_row_line(context, value)) {
                    out.resize(line_start);
                    continue;
                }
                if (row_number > highest_row + 1 && highest_row > 0)
                    out.insert(cells_start, size_t(row_number - highest_row - 1), '\n');
                highest_row = std::max(highest_row, row_number);
                part.package().check_text_size(qint64(out.size()));
            }
        }
    }
    part.finish();
}

}  // namespace

void read_workbook_text(const QString &path, std::string &out, const DocumentLimits &limits)
{
    const ZipPackage package(path, limits);
    const WorkbookPart workbook = read_workbook_part(package);
    const QVector<Relationship> relationships = read_relationships(package, workbook.part);
    const QHash<QString, QString> part_of_id = relationship_targets_by_id(relationships);
    const SharedStrings shared_strings =
        read_shared_strings(package, relationship_target_of_type(relationships, "sharedStrings"));
    const std::vector<NumberKind> number_kinds =
        read_cell_number_kinds(package, relationship_target_of_type(relationships, "styles"));
    QStringList sheet_parts;
    for (const SheetEntry &sheet : workbook.sheets)
        sheet_parts.append(part_of_id.value(sheet.relationship_id));
    reserve_for_parts(out, package, sheet_parts, qint64(shared_strings.text_size()));
    for (const SheetEntry &sheet : workbook.sheets) {
        const QString sheet_part = part_of_id.value(sheet.relationship_id);
        if (sheet_part.isEmpty())
            package.fail("no part for sheet " + sheet.name);
        XmlPart part(package, sheet_part);
        out += "=== Sheet: ";
        out += name_on_one_line(sheet.name).toStdString();  // a line end in it would fake a banner
        out += " ===\n";
        read_sheet_table({part, shared_strings, number_kinds, workbook.date1904, out});
        out += "\n\n";
        package.check_text_size(qint64(out.size()));
    }
}
