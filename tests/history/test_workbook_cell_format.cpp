/*
 * Checks the pure functions that turn a stored workbook cell into the text shown for it. A number
 * format's id and code first give a kind, such as date or elapsed time; that kind and the
 * workbook's date system then decide how the stored number is written. Text cells take another
 * path: escapes from the XML are decoded, and line breaks and other special characters are written
 * as visible escapes. Each step is tested by itself with a table of inputs and results.
 */
#include "history/workbook_cell_format.h"
#include "support/test_environment.h"

#include <QtTest>

// Test data columns need a type known to Qt's meta-type system. The macro has to stand at global
// scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(NumberKind)

class TestWorkbookCellFormat : public QObject {
    Q_OBJECT

private slots:
    void number_kinds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<NumberKind>("kind");
        // An empty code means that the id alone decides, by the built-in formats.
        QTest::newRow("general") << 0 << QString() << NumberKind::Number;
        QTest::newRow("built-in m/d/yyyy") << 14 << QString() << NumberKind::Date;
        QTest::newRow("built-in mmm-yy") << 17 << QString() << NumberKind::Date;
        QTest::newRow("built-in h:mm AM/PM") << 18 << QString() << NumberKind::Time;
        QTest::newRow("built-in m/d/yyyy h:mm") << 22 << QString() << NumberKind::DateTime;
        QTest::newRow("built-in mm:ss") << 45 << QString() << NumberKind::Time;
        QTest::newRow("built-in percent") << 10 << QString() << NumberKind::Number;
        // The code reads yyyy\-mm\-dd: a backslash makes the next character literal text.
        QTest::newRow("custom iso date") << 165 << "yyyy\\-mm\\-dd" << NumberKind::Date;
        // The letter m is a month here, but minutes next to hours or seconds, as in "hh:mm" below.
        QTest::newRow("custom month name") << 166 << "mmmm" << NumberKind::Date;
        QTest::newRow("custom elapsed") << 167 << "[h]:mm" << NumberKind::Elapsed;
        QTest::newRow("built-in [h]:mm:ss") << 46 << QString() << NumberKind::Elapsed;
        QTest::newRow("custom time of day") << 169 << "hh:mm" << NumberKind::Time;
        // The locale block in brackets is skipped and the part after the semicolon isn't read.
        // Date letters together with time letters give DateTime.
        QTest::newRow("custom with locale") << 168 << "[$-409]d/m/yyyy h:mm AM/PM;@" << NumberKind::DateTime;
        // The quoted word holds d, y and s, which would make this a date if quotes weren't
        // skipped. The d in "[Red]" below is the same trap in brackets.
        QTest::newRow("quoted letters are text") << 169 << "0.00 \"days\"" << NumberKind::Number;
        QTest::newRow("colour block") << 170 << "[Red]#,##0" << NumberKind::Number;
        QTest::newRow("boolean text format") << 171 << "\"TRUE\";\"TRUE\";\"FALSE\"" << NumberKind::Number;
        QTest::newRow("code overrides built-in id") << 14 << "0.00" << NumberKind::Number;
        QTest::newRow("second section not read") << 172 << "0.00;yyyy" << NumberKind::Number;
        // The code is 0\d *y_m. Backslash, star and underscore each take the next character with
        // them, so d, y and m aren't read as date letters.
        QTest::newRow("escaped and fill letters") << 173 << "0\\d *y_m" << NumberKind::Number;
        QTest::newRow("lower-case am/pm") << 174 << "h:mm am/pm" << NumberKind::Time;
        QTest::newRow("elapsed minutes with seconds") << 175 << "[MM]:ss" << NumberKind::Elapsed;
        // Brackets mean elapsed time when they repeat one letter, as in "[h]" or "[MM]". Other
        // contents are skipped, so these letters don't make it a time either.
        QTest::newRow("mixed letters in brackets") << 176 << "[hm]" << NumberKind::Number;
        // A quote or bracket that is never closed runs to the end of the code, and the letters
        // after it don't count.
        QTest::newRow("unclosed quote") << 177 << "0 \"dd" << NumberKind::Number;
        QTest::newRow("unclosed bracket") << 178 << "[Red" << NumberKind::Number;
    }
    void number_kinds()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(NumberKind, kind);
        QCOMPARE(number_kind(id, code), kind);
    }

    // A code replaces the one added before it for its id, and an id without a
    // code keeps its built-in kind.
    void format_kinds_by_id()
    {
        // Id 165 is a time until its second code makes it a number, and id 14 loses its built-in
        // date. Id 22 has no code and keeps its kind; 999 has neither code nor built-in kind and
        // falls back to a number.
        NumberFormatKinds kinds;
        kinds.add_code(164, "yyyy-mm-dd");
        kinds.add_code(165, "hh:mm");
        kinds.add_code(165, "0.00");
        kinds.add_code(14, "#,##0");
        QCOMPARE(kinds.kind(164), NumberKind::Date);
        QCOMPARE(kinds.kind(165), NumberKind::Number);
        QCOMPARE(kinds.kind(14), NumberKind::Number);
        QCOMPARE(kinds.kind(22), NumberKind::DateTime);
        QCOMPARE(kinds.kind(999), NumberKind::Number);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<NumberKind>("kind");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("shown");
        QTest::newRow("integer") << "1200" << NumberKind::Number << false << "1200";
        QTest::newRow("integer written as real") << "3.0" << NumberKind::Number << false << "3";
        // Numbers are written with the fewest digits that read back as the same double. This one
        // needs all 17, while 3.1400000000000001 below is the same double as 3.14.
        QTest::newRow("binary fraction noise")
            << "0.30000000000000004" << NumberKind::Number << false << "0.30000000000000004";
        QTest::newRow("long stored form") << "3.1400000000000001" << NumberKind::Number << false << "3.14";
        QTest::newRow("negative") << "-2.5" << NumberKind::Number << false << "-2.5";
        QTest::newRow("large") << "1E+20" << NumberKind::Number << false << "1e+20";
        // Stored text that isn't a number is shown as it is, whatever the kind.
        QTest::newRow("not a number") << "abc" << NumberKind::Number << false << "abc";
        QTest::newRow("date") << "45366" << NumberKind::Date << false << "2024-03-15";
        QTest::newRow("date drops its time") << "45366.75" << NumberKind::Date << false << "2024-03-15";
        QTest::newRow("first day") << "1" << NumberKind::Date << false << "1900-01-01";
        // The 1900 system counts a 29 February 1900 that never existed as day 60. Day 59 is
        // therefore 28 February and day 61 is 1 March, and days before the gap need a base one day
        // later than those after it.
        QTest::newRow("day before the false leap day") << "59" << NumberKind::Date << false << "1900-02-28";
        QTest::newRow("day after it") << "61" << NumberKind::Date << false << "1900-03-01";
        QTest::newRow("1904 system") << "0" << NumberKind::Date << true << "1904-01-01";
        // The 1904 system starts at day 0 and runs 1462 days behind the other: 45366 - 1462 =
        // 43904 for the same date.
        QTest::newRow("1904 system later") << "43904" << NumberKind::Date << true << "2024-03-15";
        // The value is a hair under 13/24 of a day; cutting off instead of rounding would show
        // 12:59:59.
        QTest::newRow("time rounds to the second") << "0.54166666666666663" << NumberKind::Time << false << "13:00:00";
        // Elapsed time doesn't wrap at 24 hours: 1.5 days are 36 hours. A time of day drops the
        // whole days instead, as the next row shows.
        QTest::newRow("elapsed hours") << "1.5" << NumberKind::Elapsed << false << "36:00:00";
        QTest::newRow("time of day of a date-time value") << "45366.75" << NumberKind::Time << false << "18:00:00";
        // 0.9999 of a day is 86391.36 seconds, rounded to 86391, which is 23:59:51.
        QTest::newRow("date and time") << "45366.9999" << NumberKind::DateTime << false << "2024-03-15 23:59:51";
        QTest::newRow("negative date is a number") << "-1" << NumberKind::Date << false << "-1";
        QTest::newRow("beyond 9999 is a number") << "2958466" << NumberKind::Date << false << "2958466";
        // Day 2958465 is 9999-12-31. The fraction is 86399.91 seconds and would round up to
        // midnight of the year 10000, so the result is held at the last second of the day.
        QTest::newRow("rounds past 9999 stays in it")
            << "2958465.999999" << NumberKind::DateTime << false << "9999-12-31 23:59:59";
        QTest::newRow("1904 system rounds past 9999") << "2957003.9999999" << NumberKind::Date << true << "9999-12-31";
        QTest::newRow("1904 system beyond 9999 is a number") << "2957004" << NumberKind::Date << true << "2957004";
    }
    void numbers()
    {
        QFETCH(QString, stored);
        QFETCH(NumberKind, kind);
        QFETCH(bool, date1904);
        QFETCH(QString, shown);
        QCOMPARE(format_number(stored, kind, date1904), shown);
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Grüße"
                               << "Grüße";
        QTest::newRow("line breaks") << "a\nb\r\nc"
                                     << "a\\nb\\r\\nc";
        // The backslash is doubled so that a real tab, shown as \t, can be told from a backslash
        // and a t typed into the cell.
        QTest::newRow("tab and backslash") << "C:\\x\ty"
                                           << "C:\\\\x\\ty";
        QTest::newRow("other line ends") << QString("a\u2028b\u000bc\u0085d") << "a\\u2028b\\u000Bc\\u0085d";
    }
    void escapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(escape_cell_text(text), escaped);
    }

    void xml_string_escapes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("carriage return") << "a_x000D_b"
                                         << "a\rb";
        // _x005F_ is an escaped underscore. The text it yields looks like an escape again, so
        // decoding must be a single pass; a second one would give "A".
        QTest::newRow("escaped underscore stays literal") << "_x005F_x0041_"
                                                          << "_x0041_";
        // G is no hexadecimal digit, and "_x12" has too few digits and no closing underscore, so
        // both stay as they are.
        QTest::newRow("not an escape") << "_x00G1_ and _x12"
                                       << "_x00G1_ and _x12";
    }
    void xml_string_escapes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(decode_xml_string_escapes(stored), text);
    }
};

WC_TEST_MAIN_CORE(TestWorkbookCellFormat)
#include "test_workbook_cell_format.moc"
