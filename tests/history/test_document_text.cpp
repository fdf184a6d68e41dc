/*
 * Builds small Office archives in a scratch folder, has document_text read them and compares the
 * exact string returned, error messages included. A slot whose name ends in _data fills a table,
 * and the slot of the same name runs once per row, fetching the columns by name and type. The
 * files are written by the slot that needs them or by its _data slot, while the libreoffice_* ones
 * come ready-made through test_data. The slots share folder_, which initTestCase must set first,
 * and the process-wide reader flags and language. A test that changes one of those puts it back
 * before its first comparison, because a failed comparison leaves the slot at once.
 */
#include "base/reader_availability.h"
#include "base/unicode_space.h"
#include "history/document_text.h"
#include "i18n/translations.h"
#include "office_fixture.h"
#include "support/test_environment.h"

#include <QDir>
#include <QtTest>

#include <thread>

// Files built here hold exactly the structures named; the libreoffice_* files
// in tests/data were saved by LibreOffice from hand-written documents.
class TestDocumentText : public QObject {
    Q_OBJECT

private:
    // Empty until initTestCase has run, and path() builds on it, so no path may be formed earlier,
    // for instance in a constructor.
    QString folder_;
    // Joins the name to the folder and creates nothing, so it also serves for files that are meant
    // not to exist.
    QString path(const QString &name) const { return folder_ + "/" + name; }

    // A workbook whose first sheet is fine and whose second is given.
    QString two_sheet_workbook(const QString &name, const QString &second_sheet_data)
    {
        // The first sheet reads well, so its text is ready before the second one fails. Callers
        // expect the error message as the whole result, which shows that "kept?" is thrown away
        // and not returned as a partial text.
        const QString file = path(name);
        write_workbook(file, {{"First", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>kept?</t></is></c></row>"},
                              {"Second", second_sheet_data}});
        return file;
    }

private slots:
    // Qt Test runs this slot before the other tests and before their _data slots, several of which
    // write files through path() themselves.
    void initTestCase()
    {
        detect_document_readers();
        folder_ = TestEnvironment::current().make_folder("documents");
    }

    // Covers gaps, number formats, escapes and hidden sheets in one workbook. A banner opens a
    // sheet, tabs part the cells, an empty line closes the sheet, and a sheet marked hidden is
    // listed like the others.
    void workbook_layout_and_cells()
    {
        // Cells with t="s" refer to these entries by position from 0. Entry 2 is split into two
        // runs and must join to "Rent". Entry 3 carries a phonetic reading in rPh that must not
        // show up. Entries 4 to 6 hold a line feed, a tab with a backslash, and an escaped
        // carriage return; these come out as visible escapes such as \n, since a raw one would
        // break the line and column layout.
        const QString shared =
            "<si><t>Item</t></si><si><t>Amount</t></si>"
            "<si><r><t>Ren</t></r><r><rPr><b/></rPr><t>t</t></r></si>"
            "<si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>"
            "<si><t xml:space=\"preserve\">two&#10;lines</t></si>"
            "<si><t xml:space=\"preserve\">tab\tthere back\\slash</t></si>"
            "<si><t>a_x000D_b</t></si>";
        // The s attribute of a cell is an index from 0 into cellXfs, not a format id. So s="1"
        // picks numFmtId 14 and turns 45366 into 2024-03-15, s="2" turns 0.5 into 12:00:00, and
        // s="3" turns 45366.75 into the date with 18:00:00. s="4" leads to the custom format 164
        // declared in numFmts.
        const QString styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
                               "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"21\"/>"
                               "<xf numFmtId=\"22\"/><xf numFmtId=\"164\"/></cellXfs>";
        // Row 3 is absent and row 5 has a styled cell without a value; both give an empty line
        // because rows with content follow. Row 9 is just as empty but comes last, so it adds no
        // line. The absent C4 leaves two tabs in a row, and E7 alone in its row gets four tabs in
        // front. Formula cells show the stored value, not the formula.
        const QString budget =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
            "<c r=\"C1\" t=\"inlineStr\"><is><t>When</t></is></c><c r=\"D1\" "
            "t=\"inlineStr\"><is><t>Done</t></is></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>1200</v></c>"
            "<c r=\"C2\" s=\"1\"><v>45366</v></c><c r=\"D2\" t=\"b\"><v>1</v></c></row>"
            "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>3</v></c><c r=\"B4\"><f>B2*2</f><v>2400</v></c>"
            "<c r=\"D4\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
            "<row r=\"5\"><c r=\"A5\" s=\"1\"/></row>"
            "<row r=\"6\"><c r=\"A6\" t=\"s\"><v>4</v></c><c r=\"B6\"><v>0.1</v></c>"
            "<c r=\"C6\" s=\"2\"><v>0.5</v></c><c r=\"D6\" s=\"3\"><v>45366.75</v></c></row>"
            "<row r=\"7\"><c r=\"E7\" t=\"s\"><v>5</v></c></row>"
            "<row r=\"8\"><c r=\"A8\" t=\"str\"><f>\"ca\"&amp;\"lc\"</f><v>calc</v></c><c r=\"B8\"><v>3.0</v></c>"
            "<c r=\"C8\"><v>1E+20</v></c><c r=\"D8\" t=\"s\"><v>6</v></c></row>"
            "<row r=\"9\"><c r=\"A9\" s=\"2\"/></row>";
        const QString file = path("layout.xlsx");
        write_workbook(file,
                       {{"Budget", budget},
                        {"Hidden one", "<row><c t=\"inlineStr\"><is><t>secret</t></is></c></row>", "hidden"},
                        {"Notes – 日本", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Note</t></is></c></row>"
                                         "<row r=\"2\"><c r=\"A2\" s=\"4\"><v>45366</v></c></row>"}},
                       shared, styles);
        // The single \n after the "calc" line is the one that closes the sheet, so a line for the
        // empty row 9 would show here as a second one. Numbers are rewritten in short form: 3.0
        // becomes 3 and 1E+20 becomes 1e+20.
        const QString expected = "=== Sheet: Budget ===\n"
                                 "Item\tAmount\tWhen\tDone\n"
                                 "Rent\t1200\t2024-03-15\tTRUE\n"
                                 "\n"
                                 "東京\t2400\t\t#DIV/0!\n"
                                 "\n"
                                 "two\\nlines\t0.1\t12:00:00\t2024-03-15 18:00:00\n"
                                 "\t\t\t\ttab\\tthere back\\\\slash\n"
                                 "calc\t3\t1e+20\ta\\rb\n"
                                 "\n"
                                 "=== Sheet: Hidden one ===\n"
                                 "secret\n"
                                 "\n"
                                 "=== Sheet: Notes – 日本 ===\n"
                                 "Note\n"
                                 "2024-03-15\n"
                                 "\n";
        // The use makes no difference to the text of a file that can be read, and the UTF-8
        // variant must give the same text in bytes. The two uses part ways when a reader is
        // missing, see missing_reader_notes.
        QCOMPARE(document_text(DocumentKind::Workbook, file, DocumentTextUse::Comparison), expected);
        QCOMPARE(document_text(DocumentKind::Workbook, file, DocumentTextUse::Preview), expected);
        QCOMPARE(document_text_utf8(DocumentKind::Workbook, file, DocumentTextUse::Comparison), expected.toUtf8());
    }

    // Parts are found through the relationships whatever form the targets take,
    // under any prefix; the workbook's own date system applies.
    void workbook_parts_through_relationships()
    {
        // Wraps rows in a bare worksheet part. The rows and cells passed in carry no r attribute,
        // so their place follows from their order.
        auto sheet = [](const QString &rows) {
            return xml_part("<worksheet xmlns=\"" + SPREADSHEET_NS + "\"><sheetData>" + rows
                            + "</sheetData></worksheet>");
        };
        const QString file = path("targets.xlsx");
        // Targets are resolved against the folder of the workbook part, xl/. A leading slash
        // starts at the archive root instead, and "../xl/ws/sheet%202.xml" climbs out of xl/ and
        // back in to reach "xl/ws/sheet 2.xml". As one entry is stored under the unescaped name
        // and the other under the escaped one, a lookup that tries a single form would lose a
        // sheet.
        write_zip(
            file,
            {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "/xl/book.xml")})},
             {"xl/book.xml", xml_part("<x:workbook xmlns:x=\"" + SPREADSHEET_NS + "\" xmlns:r=\"" + RELATIONSHIPS_NS
                                      + "\"><x:workbookPr date1904=\"1\"/><x:sheets>"
                                        "<x:sheet name=\"R&amp;D &lt;1&gt; &quot;q&quot;\" sheetId=\"1\" r:id=\"rA\"/>"
                                        "<x:sheet name=\"Two\" sheetId=\"2\" r:id=\"rB\"/>"
                                        "<x:sheet name=\"Three\" sheetId=\"3\" r:id=\"rC\"/></x:sheets></x:workbook>")},
             {"xl/_rels/book.xml.rels",
              relationships_part({relationship("rA", "worksheet", "/xl/worksheets/sheet1.xml"),
                                  relationship("rB", "worksheet", "../xl/ws/sheet%202.xml"),
                                  relationship("rC", "worksheet", "ws/sheet%203.xml"),
                                  relationship("rS", "styles", "styles.xml")})},
             {"xl/styles.xml", xml_part("<styleSheet xmlns=\"" + SPREADSHEET_NS
                                        + "\"><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>"
                                          "</styleSheet>")},
             {"xl/worksheets/sheet1.xml",
              sheet("<row><c t=\"str\"><f>\"s\"</f><v>s</v></c><c t=\"e\"><v>#N/A</v></c><c t=\"b\"><v>0</v></c>"
                    "<c t=\"d\"><v>2024-03-15T10:00:00</v></c><c s=\"1\"><v>43904</v></c></row>")},
             // One writer stores the unescaped name, another keeps the escape.
             {"xl/ws/sheet 2.xml", sheet("<row><c><v>2</v></c></row>")},
             {"xl/ws/sheet%203.xml", sheet("<row><c><v>3</v></c></row>")}});
        // With date1904 set, days count from a start 1462 days later than usual, so 43904 stands
        // for the day that is 45366 elsewhere: 43904 + 1462 = 45366, or 2024-03-15. The cell with
        // t="d" already holds its date as text and passes through unchanged.
        QCOMPARE(document_text(DocumentKind::Workbook, file, DocumentTextUse::Comparison),
                 QString("=== Sheet: R&D <1> \"q\" ===\ns\t#N/A\tFALSE\t2024-03-15T10:00:00\t2024-03-15\n\n"
                         "=== Sheet: Two ===\n2\n\n=== Sheet: Three ===\n3\n\n"));
    }

    void workbook_without_sheets_is_empty()
    {
        const QString file = path("empty.xlsx");
        write_workbook(file, {});
        // No sheet means no banner, and so an empty text and not an error. QString compares null
        // and empty as equal, so the test accepts either.
        QCOMPARE(document_text(DocumentKind::Workbook, file, DocumentTextUse::Comparison), QString());
    }

    // Paragraphs standing directly in the body give one line apiece, unless they are blank. Text
    // in tables, text boxes and content controls is left out, as is text that a tracked change
    // deleted or moved away.
    void document_paragraphs()
    {
        // Used three times below: in both branches of the AlternateContent and in a paragraph that
        // holds nothing else. The first two must leave "Anchor text" in one piece, and the last
        // must not add a line.
        const QString box = "<w:txbxContent><w:p><w:r><w:t>In box</w:t></w:r></w:p></w:txbxContent>";
        // Blank paragraphs are dropped, whether they hold spaces, tab elements or no-break spaces,
        // while the blanks around real text stay, as in "  body  ". The w:tab inside w:pPr sets a
        // tab stop and is no tab character. The "decoy" uses the prefix w for another namespace
        // and is skipped, whereas q:p is bound to the Word namespace and is read: the namespace
        // decides, not the prefix.
        const QString body =
            "<w:p><w:r><w:t>Title</w:t></w:r></w:p>"
            "<w:p/>"
            "<w:p><w:r><w:t xml:space=\"preserve\">   </w:t></w:r></w:p>"
            "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
            "<w:r><w:t xml:space=\"preserve\">  body  </w:t></w:r></w:p>"
            "<w:p><w:r><w:tab/><w:tab/></w:r></w:p>"
            "<w:p><w:r><w:t>\u00a0\u00a0</w:t></w:r></w:p>"
            "<w:p><w:r><w:t xml:space=\"preserve\"> x </w:t></w:r></w:p>"
            "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>In table</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
            "<w:p><w:r><w:t>Name</w:t><w:tab/><w:t>Value</w:t><w:br/><w:t>next</w:t></w:r>"
            "<w:hyperlink r:id=\"rId9\"><w:r><w:t xml:space=\"preserve\"> link</w:t></w:r></w:hyperlink>"
            "<w:del w:id=\"1\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
            "<w:ins w:id=\"2\"><w:r><w:t xml:space=\"preserve\"> added</w:t></w:r></w:ins></w:p>"
            "<w:p><w:r><w:t>Anchor</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
            + box + "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>" + box
            + "</v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
              "<w:r><w:t xml:space=\"preserve\"> text</w:t></w:r></w:p>"
              "<w:p><w:r><w:drawing>"
            + box
            + "</w:drawing></w:r></w:p>"
              "<w:sdt><w:sdtContent><w:p><w:r><w:t>In content control</w:t></w:r></w:p></w:sdtContent></w:sdt>"
              "<w:p><w:r><w:t xml:space=\"preserve\">Grüße </w:t></w:r><w:t xmlns:w=\"urn:not-word\">decoy</w:t>"
              "<w:r><w:t>end</w:t></w:r></w:p>"
              "<q:p xmlns:q=\""
            + WORD_NS
            + "\"><q:r><q:t>Other prefix</q:t></q:r></q:p>"
              // A field shows its result, never its code.
              "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
              "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"
              "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r>"
              "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
              "<w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t xml:space=\"preserve\"> of "
              "9</w:t></w:r></w:fldSimple></w:p>"
              "<w:p><w:r><w:t>non</w:t><w:noBreakHyphen/><w:t>stop</w:t><w:softHyphen/><w:t>word</w:t>"
              "<w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/></w:r>"
              "<w:moveFrom w:id=\"3\"><w:r><w:t>old place</w:t></w:r></w:moveFrom>"
              "<w:moveTo w:id=\"4\"><w:r><w:t xml:space=\"preserve\"> moved</w:t></w:r></w:moveTo></w:p>";
        const QString file = path("paragraphs.docx");
        write_document(file, body);
        // The w:br inside a paragraph becomes a line end, so "Name\tValue\nnext link added" is one
        // paragraph on two lines. The no-break hyphen turns into "-", the soft hyphen vanishes,
        // and the symbol F0FC is kept as the character with that code.
        QCOMPARE(document_text(DocumentKind::WordDocument, file, DocumentTextUse::Comparison),
                 QString("Title\n  body  \n x \nName\tValue\nnext link added\nAnchor text\nGrüße end\nOther prefix\n"
                         "Page 3 of 9\nnon-stopword\uF0FC moved\n"));
    }

    void document_without_text_is_empty()
    {
        const QString file = path("blank.docx");
        // The second paragraph holds a tab, a space and an ideographic space, which count as blank
        // together. The table has real text, but table text is not read, so the result stays
        // empty.
        write_document(file,
                       "<w:p/><w:p><w:r><w:t xml:space=\"preserve\">\t \u3000</w:t></w:r></w:p>"
                       "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>only in a table</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
        QCOMPARE(document_text(DocumentKind::WordDocument, file, DocumentTextUse::Preview), QString());
    }

    // Text comes from shapes standing directly on the slide, in file order. Pictures, connectors,
    // groups and tables add nothing, and a slide left without text still gets its banner, so the
    // slide numbers match the presentation.
    void presentation_slides_and_shapes()
    {
        const QString title =
            "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Title 1\"/><p:cNvSpPr/><p:nvPr><p:ph type=\"title\"/>"
            "</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p>"
            + run("Plans") + "</a:p></p:txBody></p:sp>";
        // Has no p:txBody at all, unlike the text_shape below whose paragraph holds just an
        // a:endParaRPr. Neither may leave an empty line between the lines of its neighbours.
        const QString empty_drawn_shape =
            "<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Rect\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
            "<p:spPr><a:prstGeom prst=\"rect\"/></p:spPr></p:sp>";
        const QString connector = "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"4\" name=\"Line\"/><p:cNvCxnSpPr/><p:nvPr/>"
                                  "</p:nvCxnSpPr><p:spPr/></p:cxnSp>";
        const QString picture =
            "<p:pic><p:nvPicPr><p:cNvPr id=\"5\" name=\"Picture\"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>"
            "<p:blipFill/><p:spPr/></p:pic>";
        // The text inside sits in an ordinary text shape; being wrapped in p:grpSp is what keeps
        // it out of the result.
        const QString group = "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"6\" name=\"Group\"/><p:cNvGrpSpPr/><p:nvPr/>"
                              "</p:nvGrpSpPr><p:grpSpPr/>"
                              + text_shape({run("grouped")}) + "</p:grpSp>";
        const QString table =
            "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"7\" name=\"Table\"/><p:cNvGraphicFramePr/>"
            "<p:nvPr/></p:nvGraphicFramePr><p:xfrm/><a:graphic><a:graphicData "
            "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl><a:tr><a:tc><a:txBody>"
            "<a:bodyPr/><a:p>"
            + run("cell")
            + "</a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData>"
              "</a:graphic></p:graphicFrame>";
        // The same content is offered twice, and reading both branches would repeat it. The
        // Fallback branch is the one taken, so "fallback" is expected and "choice" is not.
        const QString alternatives =
            "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
            "<mc:Choice Requires=\"p14\">"
            + text_shape({run("choice")})
            + "</mc:Choice>"
              "<mc:Fallback>"
            + text_shape({run("fallback")}) + "</mc:Fallback></mc:AlternateContent>";
        const QString file = path("slides.pptx");
        // The shape with "one" has two paragraphs, the first with an a:br inside, so it gives
        // three lines. The slide number field shows its stored text "1". Slides 2 and 4 are made
        // of skipped content alone and are expected as bare banners.
        write_presentation(
            file, {title + text_shape({run("one") + "<a:br><a:rPr/></a:br>" + run("two"), run("  three  ")})
                       + empty_drawn_shape + connector + text_shape({"<a:endParaRPr/>"})
                       + text_shape({run("Slide ") + "<a:fld id=\"{1}\" type=\"slidenum\"><a:t>1</a:t></a:fld>"}),
                   picture, group + table + text_shape({run("Closing")}) + alternatives, group + table});
        QCOMPARE(document_text(DocumentKind::Presentation, file, DocumentTextUse::Comparison),
                 QString("=== Slide 1 ===\nPlans\none\ntwo\n  three  \nSlide 1\n\n"
                         "=== Slide 2 ===\n\n"
                         "=== Slide 3 ===\nClosing\nfallback\n\n"
                         "=== Slide 4 ===\n\n"));
    }

    void files_saved_by_libreoffice_data()
    {
        // The kind travels as int and the test casts it back to DocumentKind. QFETCH looks a
        // column up by name and requires the same type, so a changed column must be changed in
        // both slots.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("workbook") << int(DocumentKind::Workbook) << "libreoffice_budget.xlsx"
                                  << "=== Sheet: Budget ===\n"
                                     "Item\tAmount\tDue\tPaid\n"
                                     "Rent\t1200\t2024-03-15\tTRUE\n"
                                     "Power\\nand water\t85.5\t\tFALSE\n"
                                     "Total\t1285.5\n"
                                     "\n"
                                     "=== Sheet: Hidden notes ===\nsecret\n\n"
                                     "=== Sheet: Übersicht 2024 ===\nNote\n50% off\t#DIV/0!\n\n";
        // Header, footer, table and text box hold text that must not appear.
        QTest::newRow("document") << int(DocumentKind::WordDocument) << "libreoffice_report.docx"
                                  << "Quarterly Report\n  Sales rose.  \nName\tValue\nsecond line\nAnchor paragraph\n"
                                     "Grüße, 日本語 — bold end\n";
        // Slide 2 holds a picture only; slide 3 a group, a table and one text box.
        QTest::newRow("presentation")
            << int(DocumentKind::Presentation) << "libreoffice_plans.pptx"
            << "=== Slide 1 ===\nPlans for 2025\nFirst point\nSecond point\nIn a rectangle\n\n"
               "=== Slide 2 ===\n\n"
               "=== Slide 3 ===\nClosing words\n\n";
    }
    void files_saved_by_libreoffice()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // Names the path of a fixture that is not there. Without this the row would fail with a
        // long text mismatch, since a missing file yields an error message as its text.
        QVERIFY2(QFile::exists(test_data(file)), qPrintable(test_data(file)));
        QCOMPARE(document_text(DocumentKind(kind), test_data(file), DocumentTextUse::Comparison), expected);
    }

    // Writes the broken files while the table is filled; failures() then reads them. The
    // descriptions leave a gap for the path because it differs from run to run.
    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("description");  // "%1" stands for the file's path
        // The one part in this archive cannot be reached without _rels/.rels, so the same entries
        // serve for the three kinds and give the same message.
        const ZipEntries no_relationships{{"word/document.xml", xml_part("<w:document xmlns:w=\"" + WORD_NS + "\"/>")}};
        // The first element spells out std::tuple so that the element type can be deduced; the
        // other two are converted to it. The extension is thus a plain const char *, which the %s
        // in addRow needs.
        for (const auto &[kind, extension, key] : {std::tuple{DocumentKind::Workbook, ".xlsx", "error_reading_excel"},
                                                   {DocumentKind::WordDocument, ".docx", "error_reading_docx"},
                                                   {DocumentKind::Presentation, ".pptx", "error_reading_pptx"}}) {
            const QString text_file = path(QString("notes") + extension);
            write_file(text_file, "just some text\n");
            QTest::addRow("text file named %s", extension) << int(kind) << text_file << "Not a zip archive: %1";
            // Nothing is written under this name, so the file cannot be opened. The message
            // differs from the one for a file that exists but is no archive.
            QTest::addRow("removed %s", extension)
                << int(kind) << path(QString("removed") + extension) << "No such file or directory: %1";
            const QString bare = path(QString("bare") + extension);
            write_zip(bare, no_relationships);
            QTest::addRow("no relationships %s", extension) << int(kind) << bare << "missing part _rels/.rels in %1";
        }
        // A sound archive with the wrong kind of main part: the content decides, not the
        // extension.
        const QString word_as_workbook = path("document.xlsx");
        write_document(word_as_workbook, "<w:p/>");
        QTest::newRow("document named .xlsx")
            << int(DocumentKind::Workbook) << word_as_workbook << "part word/main.xml is not a workbook in %1";
        QTest::newRow("second sheet part missing")
            << int(DocumentKind::Workbook) << two_sheet_workbook("no_second.xlsx", "-")
            << "missing part xl/worksheets/sheet2.xml in %1";
        // The row and the cell are still open when the end tag of the sheet data arrives. The
        // words in parentheses are the message of Qt's XML reader, so the expected text depends on
        // Qt's wording.
        QTest::newRow("second sheet cut off")
            << int(DocumentKind::Workbook) << two_sheet_workbook("cut_second.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v>")
            << "damaged part xl/worksheets/sheet2.xml (Opening and ending tag mismatch. at line 2) in %1";
        // The workbook is written without a string table, so index 0 leads nowhere. This is an
        // error for the whole file, where an empty cell would hide the loss.
        QTest::newRow("shared string missing")
            << int(DocumentKind::Workbook)
            << two_sheet_workbook("no_strings.xlsx", "<row><c t=\"s\"><v>0</v></c></row>")
            << "shared string 0 missing for part xl/worksheets/sheet2.xml in %1";
        // A damaged entry must fail, not give the text read before the damage.
        const QString damaged = path("damaged.docx");
        // The replacement further down searches the raw bytes of the archive for "Alpha", so this
        // entry has to lie there uncompressed.
        write_zip(damaged,
                  {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "word/document.xml")})},
                   {"word/document.xml",
                    xml_part("<w:document xmlns:w=\"" + WORD_NS
                             + "\"><w:body><w:p><w:r><w:t>Alpha</w:t></w:r></w:p></w:body></w:document>")}},
                  true);
        QFile archive(damaged);
        QVERIFY(archive.open(QIODevice::ReadWrite));
        QByteArray bytes = archive.readAll();
        // The replacement has the same length, so the sizes and offsets recorded in the archive
        // still fit. Just the checksum of the entry no longer matches its content, which is the
        // failure wanted here.
        bytes.replace("Alpha", "Alphb");
        // readAll has left the position at the end. Without going back, the write would append a
        // second archive behind the first instead of replacing it.
        QVERIFY(archive.seek(0));
        archive.write(bytes);
        // Writes out what is still buffered, so the changed bytes are on disk before the row is
        // run.
        archive.close();
        QTest::newRow("damaged entry") << int(DocumentKind::WordDocument) << damaged
                                       << "cannot read part word/document.xml (CRC error) in %1";
        // The last column of a sheet is XFD, number 16384. Column letters count in base 26, and
        // eight of them pass 26^8, about 209 billion, which is more than 32 bits hold; the range
        // has to be checked before such a number can wrap round to a valid one.
        QTest::newRow("column beyond the sheet")
            << int(DocumentKind::Workbook)
            << two_sheet_workbook("wide.xlsx", "<row><c r=\"ZZZZZZZZ1\"><v>1</v></c></row>")
            << "cell reference out of range in part xl/worksheets/sheet2.xml in %1";
        // The last row of a sheet is 1048576. Filling the gap up to 999999999 would mean almost a
        // billion empty lines, so the number is refused, and the good first row does not save the
        // result.
        QTest::newRow("row beyond the sheet")
            << int(DocumentKind::Workbook)
            << two_sheet_workbook("long.xlsx",
                                  "<row r=\"1\"><c><v>1</v></c></row><row r=\"999999999\"><c><v>1</v></c></row>")
            << "row number out of range in part xl/worksheets/sheet2.xml in %1";
        // Too long even for 64 bits, so converting it to an integer fails. It must still be
        // reported as out of range and not pass for an unreadable number, which
        // workbook_rows_without_valid_numbers expects to be tolerated.
        QTest::newRow("row number beyond any integer")
            << int(DocumentKind::Workbook)
            << two_sheet_workbook("longer.xlsx", "<row r=\"99999999999999999999999\"><c><v>1</v></c></row>")
            << "row number out of range in part xl/worksheets/sheet2.xml in %1";
        // Office parts never declare one; refusing it keeps entity expansion out.
        const QString doctype = path("doctype.docx");
        // The nested entity would give a mere 40 characters here, four times the ten of the inner
        // one. The declaration itself is refused, however small the expansion.
        write_zip(doctype,
                  {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "word/document.xml")})},
                   {"word/document.xml",
                    xml_part("<!DOCTYPE w:document [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                             "<w:document xmlns:w=\""
                             + WORD_NS
                             + "\"><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p>"
                               "</w:body></w:document>")}});
        QTest::newRow("document type declared")
            << int(DocumentKind::WordDocument) << doctype
            << "damaged part word/document.xml (Document type declarations are not read. at line 2) in %1";
        const QString slide_missing = path("slide_missing.pptx");
        // The presentation names rId7, but the archive has no relationships part for it. The
        // message counts slides from 1 in list order and does not use the id 256.
        write_zip(
            slide_missing,
            {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "ppt/presentation.xml")})},
             {"ppt/presentation.xml",
              xml_part("<p:presentation xmlns:p=\"" + PRESENTATION_NS + "\" xmlns:r=\"" + RELATIONSHIPS_NS
                       + "\"><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId7\"/>"
                         "</p:sldIdLst></p:presentation>")}});
        QTest::newRow("slide not related")
            << int(DocumentKind::Presentation) << slide_missing << "no part for slide 1 in %1";
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, description);
        // Must pick the same message key per kind as the reader does, since the whole translated
        // sentence is compared and not just the description.
        const char *key = kind == int(DocumentKind::Workbook)       ? "error_reading_excel"
                          : kind == int(DocumentKind::WordDocument) ? "error_reading_docx"
                                                                    : "error_reading_pptx";
        // replace changes the string it is called on, so it works on a copy. The path goes in
        // first, and the finished description is then handed to translate as the placeholder
        // value.
        const QString expected = translate(key, {QString(description).replace("%1", file)});
        QCOMPARE(document_text(DocumentKind(kind), file, DocumentTextUse::Comparison), expected);
        // A failure comes back as the returned text, the same for both uses.
        QCOMPARE(document_text(DocumentKind(kind), file, DocumentTextUse::Preview), expected);
        QCOMPARE(document_text_utf8(DocumentKind(kind), file, DocumentTextUse::Comparison), expected.toUtf8());
    }

    // Rows and cells that go back are taken in the order given; a gap is filled
    // only beyond the rows already written, never again.
    void workbook_rows_and_cells_going_back()
    {
        // States the reference explicitly, so a cell can be put before or after its proper place.
        auto cell = [](const QString &reference, const QString &text) {
            return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        };
        const QString file = path("back_and_forth.xlsx");
        // B3 leaves one empty column for A. A3 goes back and is simply appended, and D3 then needs
        // one empty cell for C, counted from B, the furthest column so far, and not from A3. Rows
        // follow the same rule: after row 3, rows 1 and 2 are appended, and row 5 adds one empty
        // line for row 4. No empty lines stand for the rows before the first one given.
        write_workbook(file,
                       {{"S", "<row r=\"3\">" + cell("B3", "b") + cell("A3", "a") + cell("D3", "d") + "</row>"
                                  + "<row r=\"1\">" + cell("A1", "one") + "</row>" + "<row r=\"2\">" + cell("A2", "two")
                                  + "</row>" + "<row r=\"5\">" + cell("A5", "five") + "</row>" + "<row r=\"1048576\">"
                                  + cell("A1048576", "last") + "</row>" + "<row r=\"4\">" + cell("A4", "four")
                                  + "</row>" + "<row r=\"1048576\">" + cell("A1048576", "again") + "</row>"}});
        const QString text = document_text(DocumentKind::Workbook, file, DocumentTextUse::Comparison);
        const QString expected_start = "=== Sheet: S ===\n\tb\ta\t\td\none\ntwo\n\nfive\n";
        QVERIFY(text.startsWith(expected_start));
        // The \n in front of "last" is the final one of the long gap. Rows 6 to 1048575 are
        // 1048570 empty lines of one character each, which is the middle part of the length
        // checked next. Row 4 and the second row 1048576 go back or stand still, so they add no
        // gap.
        QVERIFY(text.endsWith("\nlast\nfour\nagain\n\n"));
        // One gap of empty lines, from row 6 to row 1048575.
        QCOMPARE(text.size(), expected_start.size() + (1048575 - 6 + 1) + QString("last\nfour\nagain\n\n").size());
    }

    // A row whose number is missing or none a sheet can have is the row after
    // the one before it: no two rows ever share a line.
    void workbook_rows_without_valid_numbers_data()
    {
        QTest::addColumn<QStringList>("numbers");  // of the rows holding "r0", "r1", ...
        QTest::addColumn<QString>("table");
        // Strict parsing is wanted: "+2" and "2x" must not be read as 2. In the order 3, bad, 5
        // the bad row becomes row 4 and no gap is left; taken as row 2 it would leave row 4
        // missing and put an empty line before r2.
        for (const char *bad : {"0", "-1", "x", "", "1.5", "+2", "2x"}) {
            QTest::addRow("\"%s\" first", bad) << QStringList{bad, "2"} << "r0\nr1";
            QTest::addRow("\"%s\" after a gap", bad) << QStringList{"3", bad, "5"} << "r0\nr1\nr2";
        }
        QTest::newRow("two zeros") << QStringList{"0", "0", "3"} << "r0\nr1\nr2";
        // The first row counts as row 1, so rows 2 and 3 are missing before row 4 and show as two
        // empty lines.
        QTest::newRow("zero then a gap") << QStringList{"0", "4"} << "r0\n\n\nr1";
        // The rows count as 2, 3 and 2 again. The last one goes back and is appended without a
        // gap.
        QTest::newRow("negative going back") << QStringList{"2", "-7", "2"} << "r0\nr1\nr2";
    }
    void workbook_rows_without_valid_numbers()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, table);
        QString rows;
        // The text tells the position in the list, so the expected table shows both the order of
        // the rows and the gaps between them.
        for (int i = 0; i < numbers.size(); ++i)
            rows += "<row r=\"" + numbers[i] + "\"><c t=\"inlineStr\"><is><t>r" + QString::number(i)
                    + "</t></is></c></row>";
        const QString file = path("row_numbers.xlsx");
        write_workbook(file, {{"S", rows}});
        QCOMPARE(document_text(DocumentKind::Workbook, file, DocumentTextUse::Comparison),
                 "=== Sheet: S ===\n" + table + "\n\n");
    }

    // A line end in a sheet name shows as a blank, so the name cannot start a
    // banner line of its own.
    void sheet_names_stay_on_their_banner_line_data()
    {
        QTest::addColumn<QString>("name");  // as the workbook holds it
        QTest::addColumn<QString>("shown");
        QTest::newRow("line feed") << "a\n=== Sheet: fake ===\nb"
                                   << "a === Sheet: fake === b";
        // Line end characters are replaced one by one, so the pair \r\n leaves two blanks and the
        // lone \r leaves one.
        QTest::newRow("carriage returns") << "a\r\nb\rc"
                                          << "a  b c";
        // Separators outside ASCII count as line ends too: U+2028, U+2029 and U+0085.
        QTest::newRow("unicode line ends") << QString("a\u2028b\u2029c\u0085d") << "a b c d";
        QTest::newRow("tab is no line end") << "a\tb"
                                            << "a\tb";
    }
    void sheet_names_stay_on_their_banner_line()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString file = path("sheet_name.xlsx");
        write_workbook(file, {{name, "<row><c><v>1</v></c></row>"}});
        QCOMPARE(document_text(DocumentKind::Workbook, file, DocumentTextUse::Comparison),
                 "=== Sheet: " + shown + " ===\n1\n\n");
    }

    // Texts far longer than one chunk of the inflated part, with characters of
    // several bytes standing across the chunk boundaries, come out whole.
    void long_texts_across_chunks()
    {
        // The piece takes 20 bytes in UTF-8, with characters of one to four bytes, and 20000
        // repeats make 400000 bytes. A decoder that treated chunks separately would garble a
        // character cut in two.
        const QString long_text = QString("Grüße 日本 😀 ").repeated(20000);
        const QString workbook = path("long_text.xlsx");
        // The text goes in once through the string table and once inline, so both parts of the
        // workbook are read across chunk boundaries.
        write_workbook(
            workbook,
            {{"S", "<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>" + long_text + "</t></is></c></row>"}},
            "<si><t>" + long_text + "</t></si>");
        QCOMPARE(document_text(DocumentKind::Workbook, workbook, DocumentTextUse::Comparison),
                 "=== Sheet: S ===\n" + long_text + "\t" + long_text + "\n\n");
        const QString document = path("long_text.docx");
        write_document(document, "<w:p><w:r><w:t>" + long_text + "</w:t></w:r></w:p>");
        QCOMPARE(document_text(DocumentKind::WordDocument, document, DocumentTextUse::Comparison), long_text + "\n");
    }

    // Nesting from the file is followed without recursion, however deep.
    void deep_nesting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        // A reader calling itself for nested elements would need at least this many calls at once,
        // enough to endanger the stack.
        const int depth = 50000;
        const QString presentation = path("nested.pptx");
        // The innermost shape must be found however deep it lies. The shape "after" behind the
        // nest shows that the reader comes back out at the right level and goes on with the slide.
        write_presentation(
            presentation, {QString("<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-"
                                   "compatibility/2006\"><mc:Fallback>")
                               .repeated(depth)
                           + text_shape({run("deep")}) + QString("</mc:Fallback></mc:AlternateContent>").repeated(depth)
                           + text_shape({run("after")})});
        QTest::newRow("alternate content in a slide")
            << int(DocumentKind::Presentation) << presentation << "=== Slide 1 ===\ndeep\nafter\n\n";
        const QString document = path("nested.docx");
        write_document(document, "<w:p>" + QString("<w:hyperlink>").repeated(depth) + "<w:r><w:t>deep</w:t></w:r>"
                                     + QString("</w:hyperlink>").repeated(depth) + "</w:p><w:p><w:r><w:t>after"
                                     + "</w:t></w:r></w:p>");
        QTest::newRow("hyperlinks in a paragraph") << int(DocumentKind::WordDocument) << document << "deep\nafter\n";
    }
    void deep_nesting()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(document_text(DocumentKind(kind), file, DocumentTextUse::Comparison), expected);
    }

    // A zip bomb or a few cells that repeat a huge string fail with the limit
    // named, instead of exhausting memory.
    void limits_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("description");  // "%1" stands for the file's path
        // Built in place: one copy of the 257 MiB, shared by the entry list.
        QByteArray document = xml_part("<w:document xmlns:w=\"" + WORD_NS + "\"><w:body>");
        // Spaces compress to very little, so the archive stays small while the part inflates to
        // 257 MiB, one more than the limit. The size that counts is that of the inflated data, not
        // of the file.
        document.append(257 << 20, ' ').append("</w:body></w:document>");
        const QString bomb = path("bomb.docx");
        write_zip(bomb,
                  {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "word/document.xml")})},
                   {"word/document.xml", document}});
        QTest::newRow("part expanding beyond the limit")
            << int(DocumentKind::WordDocument) << bomb
            << "cannot read part word/document.xml (part word/document.xml expands beyond the limit of 256 MiB) in %1";
        QString row;
        // 65 cells pointing to one string of 4 MiB make 260 MiB of text, while 64 would come to
        // 256 MiB before the tabs. The string is stored once, so no part is near the limit for
        // parts and just the limit on the resulting text can stop this.
        for (int column = 1; column <= 65; ++column)
            row += "<c t=\"s\"><v>0</v></c>";
        const QString repeated = path("repeated.xlsx");
        write_workbook(repeated, {{"S", "<row>" + row + "</row>"}}, "<si><t>" + QString(4 << 20, 'x') + "</t></si>");
        QTest::newRow("text beyond the limit")
            << int(DocumentKind::Workbook) << repeated << "text beyond the limit of 256 MiB in %1";
    }
    void limits()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, description);
        // The table above has no presentation row, so two keys are enough; a row of that kind
        // would need its own key here.
        const char *key = kind == int(DocumentKind::Workbook) ? "error_reading_excel" : "error_reading_docx";
        QCOMPARE(document_text(DocumentKind(kind), file, DocumentTextUse::Comparison),
                 translate(key, {QString(description).replace("%1", file)}));
    }

    // The preview note is a sentence of its own below a heading, while the comparison note is a
    // single line that names the kind of file first.
    void missing_reader_notes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("preview_note");
        QTest::addColumn<QString>("comparison_note");
        QTest::newRow("workbook") << int(DocumentKind::Workbook)
                                  << "Note: The Excel (.xlsx) reader is required to read Excel files."
                                  << "Excel file: The Excel (.xlsx) reader is required to read the content";
        QTest::newRow("document") << int(DocumentKind::WordDocument)
                                  << "Note: The Word (.docx) reader is required to read Word documents."
                                  << "Word document: The Word (.docx) reader is required to read the content";
        QTest::newRow("presentation")
            << int(DocumentKind::Presentation)
            << "Note: The PowerPoint (.pptx) reader is required to read PowerPoint presentations."
            << "PowerPoint presentation: The PowerPoint (.pptx) reader is required to read the content";
    }
    void missing_reader_notes()
    {
        QFETCH(int, kind);
        QFETCH(QString, preview_note);
        QFETCH(QString, comparison_note);
        // The flags are global, so switching one off affects later tests too. It is switched on
        // again before the comparisons, as a failing QCOMPARE returns at once and would skip
        // anything after it.
        bool *flag = kind == int(DocumentKind::Workbook)       ? &XLSX_AVAILABLE
                     : kind == int(DocumentKind::WordDocument) ? &DOCX_AVAILABLE
                                                               : &PPTX_AVAILABLE;
        *flag = false;
        // The file is not opened: a missing one gives the same note.
        const QString preview = document_text(DocumentKind(kind), path("never_made"), DocumentTextUse::Preview);
        const QString comparison = document_text(DocumentKind(kind), path("never_made"), DocumentTextUse::Comparison);
        *flag = true;
        // The preview puts the general notice about unsupported formats and an empty line before
        // the note; the comparison text has neither.
        QCOMPARE(preview, translate("unsupported_format") + "\n\n" + preview_note);
        QCOMPARE(comparison, comparison_note);
    }

    void failure_text_follows_language_switch()
    {
        const QString missing = path("gone.docx");
        // The language is global as well and is set back to EN before the comparison, so a failure
        // here does not leave later tests with German messages.
        Language.set("DE");
        const QString german = document_text(DocumentKind::WordDocument, missing, DocumentTextUse::Comparison);
        Language.set("EN");
        // English is active again at this point, so the expected text is fetched by naming "DE"
        // instead of going through the current language.
        QCOMPARE(german, fill_placeholders(MultiLanguage::text("DE", "error_reading_docx"),
                                           {"No such file or directory: " + missing}));
    }

    // Reads the three kinds of file at the same time and checks that the results equal those of a
    // single thread, so the readers must not share state that one call changes under another.
    void several_files_at_once_on_threads()
    {
        QList<QPair<DocumentKind, QString>> files{{DocumentKind::Workbook, test_data("libreoffice_budget.xlsx")},
                                                  {DocumentKind::WordDocument, test_data("libreoffice_report.docx")},
                                                  {DocumentKind::Presentation, test_data("libreoffice_plans.pptx")}};
        QStringList expected;
        // Worked out before any thread starts, so the threads have a finished list to compare
        // with.
        for (const auto &file : files)
            expected << document_text(file.first, file.second, DocumentTextUse::Comparison);
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        // The index t is copied because it changes while the threads start. The other variables
        // are captured by reference and must outlive the threads, which the joins below make sure
        // of.
        for (int t = 0; t < 9; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 20; ++round) {
                    // Nine threads start at shifted positions in a list of three, so different
                    // files and the same file are read side by side, 180 reads in total.
                    const int i = (t + round) % files.size();
                    // Mismatches are counted and not checked with QCOMPARE on the spot, since that
                    // would merely return from the lambda and not from the test.
                    if (document_text(files[i].first, files[i].second, DocumentTextUse::Comparison) != expected[i])
                        ++mismatches;
                }
            });
        // The counter is final once the threads have ended. A std::thread destroyed without a join
        // would also terminate the program.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
        // If reading failed in the same way everywhere, the error texts would match and the count
        // would still be zero. This shows that at least the workbook gave real content.
        QVERIFY(expected[0].startsWith("=== Sheet: Budget ==="));
    }

    // The rule follows Python's idea of white space and not Qt's, which differ in a few
    // characters. This matters where blank paragraphs are to be dropped.
    void blank_test_uses_python_white_space_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        // Empty text counts as blank, although Python's isspace is false for an empty string; the
        // test matches a text with nothing left after stripping.
        QTest::newRow("empty") << QString() << true;
        // Python counts U+001C to U+001F as white space and QChar::isSpace does not, so a test
        // built on the Qt function alone would fail here.
        QTest::newRow("file separators") << QString("\x1c\x1d\x1e\x1f") << true;
        QTest::newRow("spaces of all kinds")
            << QString("\t\n\v\f\r \u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000") << true;
        // U+200B is invisible but is not white space by Unicode, and the same goes for the byte
        // order mark, so text made up of them is kept.
        QTest::newRow("zero width space is text") << QString("\u200b") << false;
        QTest::newRow("byte order mark is text") << QString(QChar(0xfeff)) << false;
        QTest::newRow("one visible character") << QString("  .  ") << false;
    }
    void blank_test_uses_python_white_space()
    {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QCOMPARE(is_blank_text(text), blank);
    }
};

// The Q_OBJECT class is defined in a source file and not in a header, so the moc output is
// included below, after the full class is known.
WC_TEST_MAIN_CORE(TestDocumentText)
#include "test_document_text.moc"
