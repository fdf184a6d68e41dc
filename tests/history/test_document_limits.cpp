/*
 * Crafts small office files, lowers one field of DocumentLimits at a time and compares what a
 * reader gives back with an expected string. The data slot writes the files and fills a table of
 * rows; the test slot then runs once per row, applies that row's change to fresh default limits
 * and calls the chosen reader. Success and failure travel as the same kind of string, so a row can
 * expect either the extracted text or a failure message. A last test keeps the default limits and
 * checks the order of many tokens after a very long one.
 */
#include "history/file_read_error.h"
#include "history/presentation_reader.h"
#include "history/word_document_reader.h"
#include "history/workbook_reader.h"
#include "office_fixture.h"
#include "support/test_environment.h"

#include <QtTest>

#include <functional>

using LimitsChange = std::function<void(DocumentLimits &)>;
// Qt Test keeps column values in a QVariant, so the function type has to be known to the meta-type
// system before addColumn and QFETCH name it.
Q_DECLARE_METATYPE(LimitsChange)

// Each limit of a document's reading, reached by a small crafted file with the
// limit set low: the reading ends with a failure text that names the limit.
// The limits as they stand are far above these files; what they cost in time
// and memory at full size is measured by bench/extract_hostile.sh.
class TestDocumentLimits : public QObject {
    Q_OBJECT

private:
    // Set in initTestCase, which Qt Test runs before the data slots; path() gives usable names
    // from then on.
    QString folder_;
    QString path(const QString &name) const { return folder_ + "/" + name; }

    using Reader = void (*)(const QString &, std::string &, const DocumentLimits &);

    // The text read, or the failure's description with the file's path as "%1".
    static QString read(Reader reader, const QString &file, const DocumentLimits &limits)
    {
        // A FileReadError becomes an ordinary return value; an exception of another type passes
        // through and is not mistaken for an expected text. Text already put into `out` before a
        // failure is dropped.
        try {
            std::string out;
            reader(file, out, limits);
            return QString::fromStdString(out);
        } catch (const FileReadError &failure) {
            // The folder differs between runs, so the path is swapped for "%1" and the rows can
            // hold fixed messages.
            return failure.description().replace(file, "%1");
        }
    }

    static QByteArray document_body(const QString &paragraphs)
    {
        return xml_part("<w:document xmlns:w=\"" + WORD_NS + "\"><w:body>" + paragraphs + "</w:body></w:document>");
    }

    // Writes the archive at once and returns its path, so a row can create its file inside its own
    // expression. The main part is taken as finished bytes.
    QString document(const QString &name, const QByteArray &main_part)
    {
        const QString file = path(name);
        write_zip(file,
                  {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "word/document.xml")})},
                   {"word/document.xml", main_part}});
        return file;
    }

    // The text goes in unescaped, so it must not contain characters such as < or &.
    static QString paragraph(const QString &text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

private slots:
    void initTestCase() { folder_ = TestEnvironment::current().make_folder("limits"); }

    void limit_reached_data()
    {
        QTest::addColumn<int>("reader");  // 0 workbook, 1 document, 2 presentation
        QTest::addColumn<QString>("file");
        QTest::addColumn<LimitsChange>("change");
        QTest::addColumn<QString>("expected");  // the text, or the failure with "%1" for the path

        // A start tag of exactly the token limit is read; one byte more is refused,
        // whichever kind of token it is and however the buffers fall.
        const QString tag = "<w:p w:rsid=\"" + QString(300000, 'a') + "\">";
        const QString long_tag = document("long_tag.docx", document_body(tag + "<w:r><w:t>kept</w:t></w:r></w:p>"));
        // The tag is plain ASCII, so its count of QChars is also its count of bytes: 13 before the
        // value, 300000 in it and 2 after it, 300015 in all. The next row's limit is therefore
        // 300014.
        const qint64 tag_size = tag.size();
        QTest::newRow("tag of the token limit")
            << 1 << long_tag << LimitsChange([tag_size](DocumentLimits &l) { l.token_bytes = tag_size; }) << "kept\n";
        QTest::newRow("tag beyond the token limit")
            << 1 << long_tag << LimitsChange([tag_size](DocumentLimits &l) { l.token_bytes = tag_size - 1; })
            << "damaged part word/document.xml (XML token beyond the limit of " + QString::number(tag_size - 1)
                   + " bytes at line 2) in %1";
        // A whole number of MiB appears in the message as "1 MiB", while an uneven limit such as
        // 300014 is given in bytes.
        const LimitsChange one_mib = [](DocumentLimits &l) { l.token_bytes = 1 << 20; };
        // XML forbids "--" inside a comment, so the 2 MiB of dashes become "- " pairs. The text
        // then ends in a blank, which also keeps the closing "-->" well formed.
        QTest::newRow("comment beyond the token limit")
            << 1
            << document("long_comment.docx",
                        document_body(paragraph("a") + "<!--" + QString(2 << 20, '-').replace("--", "- ") + "-->"))
            << one_mib << "damaged part word/document.xml (XML token beyond the limit of 1 MiB at line 2) in %1";
        QTest::newRow("element name beyond the token limit")
            << 1 << document("long_name.docx", document_body("<w:" + QString(2 << 20, 'n') + "/>")) << one_mib
            << "damaged part word/document.xml (XML token beyond the limit of 1 MiB at line 2) in %1";

        // Every read of every part counts against one budget: sheets naming one
        // part read it again, and so do slides.
        const QString filler = QString(" ").repeated(700 << 10);
        // Written by hand because write_workbook gives every sheet a part of its own, and here
        // both sheets must point at rId10.
        const QString twice = path("one_part_twice.xlsx");
        const QString sheet = "<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId10\"/>";
        write_zip(twice,
                  {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "xl/workbook.xml")})},
                   {"xl/_rels/workbook.xml.rels",
                    relationships_part({relationship("rId10", "worksheet", "worksheets/sheet1.xml")})},
                   {"xl/workbook.xml",
                    xml_part("<workbook xmlns=\"" + SPREADSHEET_NS + "\" xmlns:r=\"" + RELATIONSHIPS_NS + "\"><sheets>"
                             + sheet.arg("A", "1") + sheet.arg("B", "2") + "</sheets></workbook>")},
                   {"xl/worksheets/sheet1.xml",
                    xml_part("<worksheet xmlns=\"" + SPREADSHEET_NS + "\"><sheetData><row><c><v>1</v></c></row>"
                             + filler + "</sheetData></worksheet>")}});
        // One read of the sheet expands to a little over 716800 bytes and fits in 1048576; the
        // second brings the sum to more than 1433600 and fails.
        QTest::newRow("one part read for two sheets")
            << 0 << twice << LimitsChange([](DocumentLimits &l) { l.document_bytes = 1 << 20; })
            << "cannot read part xl/worksheets/sheet1.xml (the parts read expand beyond the limit of 1 MiB in all)"
               " in %1";
        const QString slides = path("slides.pptx");
        write_presentation(slides, {text_shape({run("one")}) + "<!--" + filler + "-->",
                                    text_shape({run("two")}) + "<!--" + filler + "-->"});
        // The first slide listed is stored as slide2.xml, so the budget runs out in slide1.xml,
        // the second one read.
        QTest::newRow("two slides") << 2 << slides
                                    << LimitsChange([](DocumentLimits &l) { l.document_bytes = 1 << 20; })
                                    << "cannot read part ppt/slides/slide1.xml (the parts read expand beyond the"
                                       " limit of 1 MiB in all) in %1";
        QTest::newRow("two slides within the budget")
            << 2 << slides << LimitsChange([](DocumentLimits &l) { l.document_bytes = 2 << 20; })
            << "=== Slide 1 ===\none\n\n=== Slide 2 ===\ntwo\n\n";

        // Lists one entry past their limit.
        const LimitsChange two_entries = [](DocumentLimits &l) { l.list_entries = 2; };
        // Shared strings have a limit field of their own, apart from the one for the other lists.
        const LimitsChange two_entries_of_strings = [](DocumentLimits &l) { l.shared_strings = 2; };
        const QString three_sheets = path("three_sheets.xlsx");
        // Three sheets also make three relationships. The expected message names the sheet list,
        // so xl/workbook.xml has to reach its limit before its relationships are read.
        write_workbook(three_sheets, {{"A", ""}, {"B", ""}, {"C", ""}});
        QTest::newRow("sheets") << 0 << three_sheets << two_entries
                                << "sheet list beyond the limit of 2 entries in part xl/workbook.xml in %1";
        const QString three_relationships = path("three_relationships.xlsx");
        // One sheet, the shared strings and the styles make three relationships, while the sheet
        // list stays at one entry.
        write_workbook(three_relationships, {{"A", ""}}, "<si><t>s</t></si>", "<cellXfs><xf/></cellXfs>");
        QTest::newRow("relationships")
            << 0 << three_relationships << two_entries
            << "relationship list beyond the limit of 2 entries in part xl/_rels/workbook.xml.rels in %1";
        const QString formats = path("formats.xlsx");
        // With no shared strings there are just two relationships, exactly at the limit, so
        // reading gets as far as the three formats in the styles part.
        write_workbook(formats, {{"A", ""}}, {}, "<cellXfs><xf/><xf/><xf/></cellXfs>");
        QTest::newRow("cell formats") << 0 << formats << two_entries
                                      << "cell format list beyond the limit of 2 entries in part xl/styles.xml in %1";
        const QString number_formats = path("number_formats.xlsx");
        write_workbook(number_formats, {{"A", ""}}, {},
                       "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0\"/><numFmt numFmtId=\"165\" "
                       "formatCode=\"0.00\"/><numFmt numFmtId=\"166\" formatCode=\"0.000\"/></numFmts>");
        QTest::newRow("number formats")
            << 0 << number_formats << two_entries
            << "number format list beyond the limit of 2 entries in part xl/styles.xml in %1";
        const QString three_slides = path("three_slides.pptx");
        write_presentation(three_slides, {"", "", ""});
        QTest::newRow("slides") << 2 << three_slides << two_entries
                                << "slide list beyond the limit of 2 entries in part ppt/presentation.xml in %1";
        // The texts the lists hold count in all: two sheets with long names, or
        // relationships with long targets.
        const LimitsChange list_texts = [](DocumentLimits &l) { l.list_text_bytes = 1 << 20; };
        const QString long_names = path("long_names.xlsx");
        // One name of 600000 bytes fits in 1048576, two do not; with two sheets the entry count is
        // not what fails.
        write_workbook(long_names, {{QString(600000, 'a'), ""}, {QString(600000, 'b'), ""}});
        QTest::newRow("sheet names")
            << 0 << long_names << list_texts
            << "sheet list beyond the limit of 1 MiB of list texts in part xl/workbook.xml in %1";
        const QString long_targets = path("long_targets.xlsx");
        // The archive holds nothing but this part: the failure has to come while the package
        // relationships are read, before the workbook is looked up.
        write_zip(long_targets,
                  {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "xl/workbook.xml"),
                                                       relationship("rId2", "custom", QString(600000, 'c')),
                                                       relationship("rId3", "custom", QString(600000, 'd'))})}});
        QTest::newRow("relationship targets")
            << 0 << long_targets << list_texts
            << "relationship list beyond the limit of 1 MiB of list texts in part _rels/.rels in %1";
        const QString strings = path("strings.xlsx");
        // Indexes count from zero, so the cell's 2 picks the third string, "c".
        write_workbook(strings, {{"A", "<row><c t=\"s\"><v>2</v></c></row>"}},
                       "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si>");
        QTest::newRow("shared strings within the limit")
            << 0 << strings << LimitsChange([](DocumentLimits &l) { l.shared_strings = 3; })
            << "=== Sheet: A ===\nc\n\n";
        QTest::newRow("shared strings") << 0 << strings << two_entries_of_strings
                                        << "shared string list beyond the limit of 2 entries in part "
                                           "xl/sharedStrings.xml in %1";
        // Escapes double a text of tabs. The shared strings count as escaped,
        // used by a cell or not, and so does a cell's own string: each fails
        // as it is escaped, not once it has been copied at twice its size.
        const LimitsChange text_of_1000 = [](DocumentLimits &l) { l.text_bytes = 1000; };
        const QString used = "<row><c t=\"s\"><v>0</v></c></row>";
        const QString tabs = path("tabs.xlsx");
        // 400 tabs become 800 bytes of "\t", and with the sheet heading and line ends the output
        // is 819 bytes, still under 1000.
        write_workbook(tabs, {{"A", used}}, "<si><t>" + QString(400, '\t') + "</t></si>");
        QTest::newRow("escaped shared strings within the text limit")
            << 0 << tabs << text_of_1000 << "=== Sheet: A ===\n" + QString("\\t").repeated(400) + "\n\n";
        const QString unused_tabs = path("unused_tabs.xlsx");
        // The 600 tabs are under the limit as stored but take 1200 bytes escaped. The cell uses
        // just the first string, so its 800 bytes alone would pass.
        write_workbook(unused_tabs, {{"A", used}},
                       "<si><t>" + QString(400, '\t') + "</t></si><si><t>" + QString(200, '\t') + "</t></si>");
        QTest::newRow("escaped shared strings beyond the text limit")
            << 0 << unused_tabs << text_of_1000 << "text beyond the limit of 1000 bytes in %1";
        const QString inline_tabs = path("inline_tabs.xlsx");
        // Again 600 bytes raw and 1200 escaped, this time without a shared string part.
        write_workbook(inline_tabs,
                       {{"A", "<row><c t=\"inlineStr\"><is><t>" + QString(600, '\t') + "</t></is></c></row>"}});
        QTest::newRow("escaped inline string beyond the text limit")
            << 0 << inline_tabs << text_of_1000 << "text beyond the limit of 1000 bytes in %1";
    }
    void limit_reached()
    {
        QFETCH(int, reader);
        QFETCH(QString, file);
        QFETCH(LimitsChange, change);
        QFETCH(QString, expected);
        DocumentLimits limits;
        change(limits);
        // The order must match the numbers in the "reader" column: 0, 1 and 2 index this array
        // directly.
        const Reader readers[] = {read_workbook_text, read_document_text, read_presentation_text};
        QCOMPARE(read(readers[reader], file, limits), expected);
    }

    // A long token makes the buffers grow; the many tokens after it, handed
    // over in pieces, all come out in order.
    void tokens_after_a_long_token()
    {
        QString paragraphs;
        QString expected;
        for (int i = 0; i < 60000; ++i) {
            paragraphs += paragraph(QString::number(i));
            expected += QString::number(i) + "\n";
        }
        // The 3 MiB attribute has to fit the default token limit. Its paragraph is empty and adds
        // no line, so the expected text starts with "0".
        const QString file =
            document("after_long.docx", document_body("<w:p w:rsid=\"" + QString(3 << 20, 'a') + "\"/>" + paragraphs));
        QCOMPARE(read(read_document_text, file, DocumentLimits()), expected);
    }
};

WC_TEST_MAIN_CORE(TestDocumentLimits)
#include "test_document_limits.moc"
