/*
 * Checks how a unified diff is turned into the simple view, a plain listing with a banner for each
 * section and a label for each line. Most inputs are diffs written out by hand, so the expected
 * text can be read next to them. Two tests take their diff from the engine instead, to show that
 * its output and the converter agree on line ends and file names. The labels depend on the global
 * language setting, which is why it is reset before each test.
 */
#include "history/file_comparison_thread.h"
#include "history/simple_view.h"
#include "history/unified_diff.h"
#include "i18n/translations.h"
#include "support/test_environment.h"
#include "support/test_files.h"

namespace {

// The expected lists share this bar of 60 signs, so a change of its length in the view has to be
// made here too. The empty string in front of it in a section's expected lines is the blank line
// that comes before a section, the first one included.
const QString BANNER(60, u'=');

// The three lines that open a section in the simple view.
QStringList section_banner(const QString &location) { return {"", BANNER, "CHANGES IN SECTION: " + location, BANNER}; }

}  // namespace

class TestSimpleView : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a test that switches the
    // language, even one that fails halfway, can't change the labels the next one sees.
    void init() { Language.set("EN"); }

    void lists_each_section_line_data()
    {
        QTest::addColumn<QString>("diff");
        QTest::addColumn<QStringList>("lines");
        const QString none = "No differences found between the files.";
        QTest::newRow("empty") << "" << QStringList{none};
        QTest::newRow("file headers only") << "--- a.txt\n+++ a.txt" << QStringList{none};
        // Diff lines keep their own line feed and are joined by another, which leaves an empty
        // line after each. Those empty lines have no mark and are left out of the view, while " a"
        // becomes "[SAME] a".
        QTest::newRow("worked example") << "--- notes.txt\n+++ notes.txt\n@@ -1,3 +1,3 @@\n a\n\n-b\n\n+x\n\n c\n"
                                        << section_banner("Line -1,3")
                                               + QStringList{"[SAME] a", "[REMOVED] b", "[ADDED] x", "[SAME] c"};
        QTest::newRow("two sections")
            << "--- x\n+++ y\n@@ -1,2 +1,2 @@\n-a\n\n+b\n\n k\n\n@@ -12,7 +12,8 @@\n k\n\n+c\n"
            << section_banner("Line -1,2") + QStringList{"[REMOVED] a", "[ADDED] b", "[SAME] k"}
                   + section_banner("Line -12,7") + QStringList{"[SAME] k", "[ADDED] c"};
        // Inside a section the first character alone is the mark: "---a" is the removed line
        // "--a", not a file header.
        QTest::newRow("lines that look like file headers")
            << "--- x\n+++ y\n@@ -1 +1 @@\n---a\n\n+++b\n"
            << section_banner("Line -1") + QStringList{"[REMOVED] --a", "[ADDED] ++b"};
        // A line holding just its mark stands for an empty line of the file. It must still be
        // listed, with the blank after the label, so the result can't be trimmed.
        QTest::newRow("empty lines keep their trailing blank")
            << "--- x\n+++ y\n@@ -1,2 +1,2 @@\n \n\n+\n\n-\n"
            << section_banner("Line -1,2") + QStringList{"[SAME] ", "[ADDED] ", "[REMOVED] "};
        // Text from the files may look like a placeholder. It has to come through unchanged, so it
        // must not be used as a pattern when the label is added.
        QTest::newRow("braces stay as they are") << "--- x\n+++ y\n@@ -0,0 +1 @@\n+{} {0} %1"
                                                 << section_banner("Line -0,0") + QStringList{"[ADDED] {} {0} %1"};
        // A header without a readable range still opens a section, and the lines after it are
        // listed under it.
        QTest::newRow("unreadable header")
            << "--- x\n+++ y\n@@@@\n+a" << section_banner("Unknown section") + QStringList{"[ADDED] a"};
    }
    void lists_each_section_line()
    {
        QFETCH(QString, diff);
        QFETCH(QStringList, lines);
        // Comparing the split list also checks the ends of the text: a line feed after the last
        // line would add an empty entry and fail.
        QCOMPARE(convert_to_simple_view(diff).split('\n'), lines);
    }

    // The view is read from the engine's own output, line ends other than the
    // line feed included.
    void reads_the_engine_output()
    {
        // The vertical tab ends a line for the engine, so the first text has the three lines
        // "a\v", "b" and "c", hence "-1,3". The "a" lines differ in their line end alone, and the
        // "\v" stays visible in the removed one.
        const QString diff = unified_diff_text("a\vb\nc", "a\nb\nd", "x", "y");
        const QStringList expected =
            section_banner("Line -1,3")
            + QStringList{"[REMOVED] a\v", "[ADDED] a", "[SAME] b", "[REMOVED] c", "[ADDED] d"};
        QCOMPARE(convert_to_simple_view(diff).split('\n'), expected);
    }

    // A file name stays on its header line whatever it holds: its line ends
    // show as blanks, so it can neither open a section nor list a line.
    void file_names_stay_in_their_header_data()
    {
        QTest::addColumn<QString>("line_end");
        QTest::newRow("line feed") << "\n";
        QTest::newRow("carriage return") << "\r";
        QTest::newRow("vertical tab") << "\v";
        QTest::newRow("line separator") << QString(QChar(0x2028));
        QTest::newRow("next line") << QString(QChar(0x85));
    }
    void file_names_stay_in_their_header()
    {
        QFETCH(QString, line_end);
        const QString folder = TestEnvironment::current().make_folder("names");
        // With its line ends left in, this name would give a header followed by "@@ -9 +9 @@" and
        // "+fake", which read as a section and an added line.
        const QString name = "a" + line_end + "@@ -9 +9 @@" + line_end + "+fake" + line_end + ".txt";
        write_file(folder + "/1/" + name, "a\n");
        write_file(folder + "/2/" + name, "b\n");
        const QString diff = comparison_diff_text(folder + "/1/" + name, folder + "/2/" + name);
        const QString shown = "a @@ -9 +9 @@ +fake .txt";
        // A line end left in a name would split its header into several entries and push the "@@"
        // line out of third place.
        QCOMPARE(split_lines_keep_ends(diff).mid(0, 3),
                 (QStringList{"--- " + shown + "\n", "+++ " + shown + "\n", "@@ -1 +1 @@\n"}));
        QCOMPARE(convert_to_simple_view(diff).split('\n'),
                 (section_banner("Line -1") + QStringList{"[REMOVED] a", "[ADDED] b"}));
    }

    void uses_the_current_language()
    {
        Language.set("DE");
        QCOMPARE(convert_to_simple_view(""), MultiLanguage::text("DE", "no_differences"));
        // The first two entries, the blank line and the upper bar, are the same in each language
        // and are skipped.
        QCOMPARE(convert_to_simple_view("--- x\n+++ y\n@@ -1 +1 @@\n-a\n\n+b\n").split('\n').mid(2),
                 (QStringList{"ÄNDERUNGEN IM ABSCHNITT: Line -1", BANNER, "[ENTFERNT] a", "[HINZUGEFÜGT] b"}));
        // Or the language asked for, whatever the current one is.
        Language.set("EN");
        // The current language is English here, so German labels can come from the second argument
        // alone.
        QCOMPARE(convert_to_simple_view("--- x\n+++ y\n@@@@\n+b\n", "DE").split('\n').mid(2),
                 (QStringList{"ÄNDERUNGEN IM ABSCHNITT: " + MultiLanguage::text("DE", "unknown_section"), BANNER,
                              "[HINZUGEFÜGT] b"}));
    }

    void reads_the_section_location_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("location");
        QTest::newRow("ranges with counts") << "@@ -12,7 +12,8 @@"
                                            << "Line -12,7";
        QTest::newRow("ranges without counts") << "@@ -1 +1 @@"
                                               << "Line -1";
        // The location is the first range after the opening marks; closing marks aren't required,
        // and text after them is ignored.
        QTest::newRow("no closing marks") << "@@ -5 +6"
                                          << "Line -5";
        QTest::newRow("white space around") << "@@\t -3,2 +3 \t@@ tail"
                                            << "Line -3,2";
        QTest::newRow("text after a third mark") << "@@ -1 +1 @@ x @@"
                                                 << "Line -1";
        QTest::newRow("nothing between marks") << "@@@@"
                                               << "Unknown section";
        // With a single range there is no blank to end the first one, so the header counts as
        // unreadable.
        QTest::newRow("no blank between marks") << "@@ -1,3 @@"
                                                << "Unknown section";
        QTest::newRow("no marks") << "-1,3 +1,3"
                                  << "Unknown section";
    }
    void reads_the_section_location()
    {
        QFETCH(QString, header);
        QFETCH(QString, location);
        QCOMPARE(parse_section_header(header), location);
    }
};

// The class with Q_OBJECT is declared in a source file, so the generated .moc file has to be
// included after it, or its meta-object is missing at link time.
WC_TEST_MAIN_CORE(TestSimpleView)
#include "test_simple_view.moc"
