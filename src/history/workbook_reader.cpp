#include "workbook_reader.h"

#include "workbook_cell_format.h"
#include "zip_package.h"

#include <QHash>
#include <QVector>

#include <algorithm>

// Table layout, chosen so that the comparison's line diff shows exactly the
// rows that changed:
// - one line per row, cells separated by a tab, never padded to a column width;
// - every line starts at column A, and a row ends at its last non-empty cell,
//   so a cell added far to the right does not change the other rows' lines;
// - the heading line is the first row holding a value; empty rows between
//   rows with values stay as empty lines, empty rows before and after are dropped;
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

bool is_spreadsheet(const QXmlStreamReader &xml, const char *name)
{
    return is_element(xml, ooxml::spreadsheet, QLatin1String(name));
}

WorkbookPart read_workbook_part(const ZipPackage &package)
{
    WorkbookPart workbook;
    workbook.part = package.main_part();
    XmlPart part(package, workbook.part);
    part.enter_root(ooxml::spreadsheet, QLatin1String("workbook"), "workbook");
    QXmlStreamReader &xml = part.xml();
    while (xml.readNextStartElement()) {
        if (is_spreadsheet(xml, "workbookPr")) {
            const QString date1904 = plain_attribute(xml, QLatin1String("date1904"));
            workbook.date1904 = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");
            xml.skipCurrentElement();
        } else if (is_spreadsheet(xml, "sheets")) {
            while (read_next_child(xml, ooxml::spreadsheet, QLatin1String("sheet"))) {
                workbook.sheets.append({plain_attribute(xml, QLatin1String("name")),
                                        schema_attribute(xml, ooxml::relationships, QLatin1String("id"))});
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    part.finish();
    return workbook;
}

// The text of a shared string item or an inline string: its plain text or its
// rich-text runs; phonetic runs (rPh) are a reading aid, not cell text.
QString read_string_item(QXmlStreamReader &xml)
{
    QString text;
    while (xml.readNextStartElement()) {
        if (is_spreadsheet(xml, "t")) {
            text += xml.readElementText();
        } else if (is_spreadsheet(xml, "r")) {
            while (read_next_child(xml, ooxml::spreadsheet, QLatin1String("t")))
                text += xml.readElementText();
        } else {
            xml.skipCurrentElement();
        }
    }
    return decode_xml_string_escapes(text);
}

QStringList read_shared_strings(const ZipPackage &package, const QString &part_name)
{
    QStringList strings;
    if (part_name.isEmpty())
        return strings;
    XmlPart part(package, part_name);
    part.enter_root(ooxml::spreadsheet, QLatin1String("sst"), "shared strings part");
    while (read_next_child(part.xml(), ooxml::spreadsheet, QLatin1String("si")))
        strings.append(read_string_item(part.xml()));
    part.finish();
    return strings;
}

// The number kind of each cell format (the cell's "s" attribute indexes it).
QVector<NumberKind> read_cell_number_kinds(const ZipPackage &package, const QString &part_name)
{
    QVector<NumberKind> kinds;
    if (part_name.isEmpty())
        return kinds;
    XmlPart part(package, part_name);
    part.enter_root(ooxml::spreadsheet, QLatin1String("styleSheet"), "styles part");
    QXmlStreamReader &xml = part.xml();
    QHash<int, QString> format_codes;
    QVector<int> cell_format_ids;
    while (xml.readNextStartElement()) {
        const bool formats = is_spreadsheet(xml, "numFmts");
        const bool cell_formats = is_spreadsheet(xml, "cellXfs");
        if (!formats && !cell_formats) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            const int id = plain_attribute(xml, QLatin1String("numFmtId")).toInt();
            if (formats && is_spreadsheet(xml, "numFmt"))
                format_codes.insert(id, plain_attribute(xml, QLatin1String("formatCode")));
            else if (cell_formats && is_spreadsheet(xml, "xf"))
                cell_format_ids.append(id);
            xml.skipCurrentElement();
        }
    }
    part.finish();
    for (const int id : cell_format_ids)
        kinds.append(number_kind(id, format_codes.value(id)));
    return kinds;
}

// The largest sheet the format allows; a damaged reference beyond it would
// otherwise make millions of empty cells or lines.
const int MAX_COLUMNS = 16384;
const int MAX_ROWS = 1048576;

// "BC12" gives 55; 0 when the reference holds no column letters.
int column_of_reference(const QString &reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z') || column > MAX_COLUMNS)
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column;
}

struct SheetContext {
    XmlPart &part;
    const QStringList &shared_strings;
    const QVector<NumberKind> &number_kinds;
    bool date1904;
};

// The shown value of the cell element the reader stands on, unescaped.
QString read_cell_value(const SheetContext &context)
{
    QXmlStreamReader &xml = context.part.xml();
    const QString type = plain_attribute(xml, QLatin1String("t"));
    const int style = plain_attribute(xml, QLatin1String("s")).toInt();
    QString stored;
    QString inline_text;
    while (xml.readNextStartElement()) {
        if (is_spreadsheet(xml, "v"))
            stored = xml.readElementText();
        else if (is_spreadsheet(xml, "is"))
            inline_text = read_string_item(xml);
        else
            xml.skipCurrentElement();  // the formula itself: its cached value is in <v>
    }
    if (type == QLatin1String("inlineStr"))
        return inline_text;
    if (stored.isEmpty())
        return stored;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = stored.toInt(&ok);
        if (!ok || index < 0 || index >= context.shared_strings.size())
            context.part.fail("shared string " + stored + " missing for part " + context.part.name());
        return context.shared_strings.at(index);
    }
    if (type == QLatin1String("b"))
        return stored == QLatin1String("1")   ? QStringLiteral("TRUE")
               : stored == QLatin1String("0") ? QStringLiteral("FALSE")
                                              : stored;
    if (type == QLatin1String("str"))
        return decode_xml_string_escapes(stored);
    if (type == QLatin1String("e") || type == QLatin1String("d"))
        return stored;
    return format_number(stored, context.number_kinds.value(style, NumberKind::Number), context.date1904);
}

// The line of the row element the reader stands on. A cell goes to its column;
// one that goes back (or repeats a column) follows the cells before it in the
// order given, so a hostile row never makes its gap twice.
QString read_row_line(const SheetContext &context)
{
    QXmlStreamReader &xml = context.part.xml();
    QString line;
    int column = 0;
    int reached = 0;  // the rightmost column written
    while (read_next_child(xml, ooxml::spreadsheet, QLatin1String("c"))) {
        const int referenced = column_of_reference(plain_attribute(xml, QLatin1String("r")));
        column = referenced > 0 ? referenced : column + 1;
        if (column > MAX_COLUMNS)
            context.part.fail("cell reference out of range in part " + context.part.name());
        const QString value = read_cell_value(context);
        if (value.isEmpty())
            continue;
        const int separators = column > reached ? column - std::max(reached, 1) : 1;
        const QString escaped = escape_cell_text(value);
        context.part.package().count_text(separators + escaped.size());
        line += QString(separators, QLatin1Char('\t'));
        line += escaped;
        reached = std::max(reached, column);
    }
    return line;
}

QString read_sheet_table(const SheetContext &context)
{
    QXmlStreamReader &xml = context.part.xml();
    QStringList lines;
    int row_number = 0;
    int highest_row = 0;  // of the rows with values; empty lines fill only gaps beyond it
    // Chart sheets and other sheet kinds have no sheetData and give no lines.
    if (xml.readNextStartElement()) {
        while (read_next_child(xml, ooxml::spreadsheet, QLatin1String("sheetData"))) {
            while (read_next_child(xml, ooxml::spreadsheet, QLatin1String("row"))) {
                const QString reference = plain_attribute(xml, QLatin1String("r"));
                row_number = reference.isEmpty() ? row_number + 1 : reference.toInt();
                if (row_number > MAX_ROWS)
                    context.part.fail("row number out of range in part " + context.part.name());
                const QString line = read_row_line(context);
                if (line.isEmpty())
                    continue;
                const int gaps = highest_row > 0 ? std::max(0, row_number - highest_row - 1) : 0;
                context.part.package().count_text(1 + gaps);  // the line's own cells are counted
                for (int gap = 0; gap < gaps; ++gap)
                    lines.append(QString());
                lines.append(line);
                highest_row = std::max(highest_row, row_number);
            }
        }
    }
    context.part.finish();
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QList<WorkbookSheet> read_workbook_sheets(const QString &path)
{
    const ZipPackage package(path);
    const WorkbookPart workbook = read_workbook_part(package);
    const QVector<Relationship> relationships = package.relationships(workbook.part);
    QHash<QString, QString> part_of_id;
    for (const Relationship &relationship : relationships)
        if (!relationship.external && !part_of_id.contains(relationship.id))
            part_of_id.insert(relationship.id, relationship.target);
    const QStringList shared_strings =
        read_shared_strings(package, relationship_target_of_type(relationships, "sharedStrings"));
    const QVector<NumberKind> number_kinds =
        read_cell_number_kinds(package, relationship_target_of_type(relationships, "styles"));
    QList<WorkbookSheet> sheets;
    for (const SheetEntry &sheet : workbook.sheets) {
        const QString sheet_part = part_of_id.value(sheet.relationship_id);
        if (sheet_part.isEmpty())
            package.fail("no part for sheet " + sheet.name);
        XmlPart part(package, sheet_part);
        sheets.append({sheet.name, read_sheet_table({part, shared_strings, number_kinds, workbook.date1904})});
    }
    return sheets;
}
