// The version browser: which copies it lists, in which order and under which text,
// the preview of each kind of copy, and its re-texting after a language switch.
#include "base/reader_availability.h"
#include "history/ui/file_comparison_dialog.h"
#include "history/ui/line_view.h"
#include "history/ui/version_browser.h"
#include "i18n/translations.h"
#include "layout_text.h"
#include "version_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace {

// Gives the row texts from top to bottom, so one QCOMPARE against a list checks the wording, the
// count and the order together.
QStringList rows(const VersionBrowser &browser)
{
    QStringList texts;
    for (int i = 0; i < browser.version_list->count(); ++i)
        texts << browser.version_list->item(i)->text();
    return texts;
}

}  // namespace

// Each test lays out its own source and backup folders through VersionFolders, builds a
// VersionBrowser on them and looks at its widgets directly. The preview arrives some time after a
// row is chosen, so tests read it with shown_preview(); preview->toPlainText() right after a
// selection still gives the empty text. Dialogs that open on the way are answered by DialogScript,
// which must be told of them beforehand.
class TestVersionBrowser : public QObject {
    Q_OBJECT

private slots:
    // Runs once, ahead of the tests. The workbook, document and presentation rows of
    // preview_of_each_kind() expect text out of real files, and the missing-reader test sets
    // DOCX_AVAILABLE back to true, so both count on the readers being found here.
    void initTestCase() { detect_document_readers(); }
    // QtTest calls this before each test and before each data row. The dialog script and the
    // language are shared by the whole program, and some tests leave them changed: the language
    // test ends in French, while others compare with English literals such as "Restore".
    void init()
    {
        DialogScript::current().clear();
        Language.set("EN");
    }
    // Runs after a failed test too. An announced dialog that never opened is still pending here,
    // so a test fails when restore_version() or compare_versions() returns without showing one.
    void cleanup() { QCOMPARE(DialogScript::current().pending(), 0); }

    void lists_every_folder_holding_a_copy_greatest_name_first()
    {
        VersionFolders folders("listing");
        const QString relative = "docs/plan.txt";
        write_file(folders.source_file(relative), "current");
        folders.add_copy("20250301_090000", relative, "middle");
        folders.add_copy("20250401_120000", relative, "newest");
        folders.add_copy("20250201_080000", relative, "oldest");
        folders.add_copy("old-copies", relative, "kept by hand");
        // The dot sorts below the digits, so this folder comes last, and "old-copies" comes first
        // because letters sort above them. A folder needs no timestamp as its name to be listed.
        folders.add_copy(".manual", relative, "hidden by its name");
        // Something at the copy's place counts, a folder too.
        QDir().mkpath(folders.backup + "/20250115_000000/" + relative);
        // Adds entries that must not turn into rows: the count below stays at the six folders made
        // above.
        folders.add_junk(relative);

        VersionBrowser browser(folders.source_file(relative), folders.backup, folders.source);
        // Rows are ordered by folder name, not by file time or order of creation. The shown text
        // is the folder name with "_" turned into a blank and "-" into "/": 20250401_120000 reads
        // "20250401 120000", and old-copies reads "old/copies".
        QCOMPARE(rows(browser), QStringList({"old/copies", "20250401 120000", "20250301 090000", "20250201 080000",
                                             "20250115 000000", ".manual"}));
        QCOMPARE(browser.versions.size(), 6);
        // An index in versions matches the row of the same number. The timestamp holds the
        // converted text, while the path keeps the folder name as it is on disk, so the path
        // cannot be rebuilt from the row text.
        QCOMPARE(browser.versions[1].timestamp, QString("20250401 120000"));
        QCOMPARE(browser.versions[1].path, folders.backup + "/20250401_120000/docs/plan.txt");
        QCOMPARE(browser.windowTitle(), QString("Version History - plan.txt"));
        // Row 0 is chosen and previewed without a click.
        QCOMPARE(browser.version_list->currentRow(), 0);
        QCOMPARE(shown_preview(browser), QString("kept by hand"));
        browser.version_list->setCurrentRow(2);
        QCOMPARE(shown_preview(browser), QString("middle"));
    }

    // The preview and the comparison view both copy through their right-click menu.
    void preview_and_comparison_copy_from_their_menu()
    {
        VersionFolders folders("menus");
        write_file(folders.source_file("a.txt"), "now");
        folders.add_copy("20250101_100000", "a.txt", "one\n");
        folders.add_copy("20250102_100000", "a.txt", "two\n");
        VersionBrowser browser(folders.source_file("a.txt"), folders.backup, folders.source);
        QCOMPARE(shown_preview(browser), QString("two\n"));
        // The older copy goes first. Row 0 is the copy of January 2 and row 1 that of January 1,
        // so "two" counts as added and shows up as "+two"; swapping the arguments would make it a
        // removed line.
        FileComparisonDialog comparison(browser.versions[1].path, browser.versions[0].path);
        // QTRY_VERIFY_WITH_TIMEOUT returns from the function around it when the time is up. Inside
        // the lambda it leaves just the lambda, and the test goes on to the next check with the
        // failure recorded.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!comparison.comparison_pending(), 30000); }();
        QVERIFY(comparison.text_edit->toPlainText().contains("+two"));

        for (LineView *view : {browser.preview, comparison.text_edit}) {
            // Emptied for both views, so the text copied from the preview cannot make the check of
            // the comparison view pass.
            QGuiApplication::clipboard()->clear();
            // The caller owns the menu, hence the unique_ptr. Nothing is selected yet, so "copy"
            // has to be disabled.
            std::unique_ptr<QMenu> menu(view->create_context_menu());
            QVERIFY(!menu->findChild<QAction *>("copy")->isEnabled());
            menu->findChild<QAction *>("select_all")->trigger();
            // The menu is asked for anew once the text is selected, because the first one was
            // built without a selection. The new menu exists before reset() deletes the old one.
            menu.reset(view->create_context_menu());
            QVERIFY(menu->findChild<QAction *>("copy")->isEnabled());
            menu->findChild<QAction *>("copy")->trigger();
            QCOMPARE(QGuiApplication::clipboard()->text(), view->toPlainText());
        }
    }

    void window_buttons_and_layout()
    {
        VersionFolders folders("window");
        write_file(folders.source_file("a.txt"), "now");
        VersionBrowser browser(folders.source_file("a.txt"), folders.backup, folders.source);
        QVERIFY(!browser.parent());
        // Placed at 300, 300 the window would reach to 1100 across and 900 down. Moving it back by
        // the overhang gives y = 800 - 600 = 200, and x = 0 because the width fills the screen.
        // Another size of test screen changes these numbers.
        QCOMPARE(browser.geometry(), QRect(0, 200, 800, 600));  // 300, 300 moved onto the 800 x 800 test screen
        const auto *box = browser.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        // The widgets are given names here, so the string shows their nesting and order: list
        // above preview above buttons. A widget added to the layout changes it.
        QCOMPARE(layout_text(browser.layout(),
                             {{browser.version_list, "list"}, {browser.preview, "preview"}, {box, "buttons"}}),
                 QString("V[list preview buttons]"));
        QCOMPARE(box->buttons(),
                 (QList<QAbstractButton *>{browser.restore_button, browser.compare_button, browser.close_btn}));
        QStringList texts;
        for (QAbstractButton *button : box->buttons()) {
            texts << button->text();
            // A button with the action role makes the box emit neither accepted() nor rejected().
            // Close therefore needs its own connection to end the dialog, which the click below
            // tests.
            QCOMPARE(box->buttonRole(button), QDialogButtonBox::ActionRole);
        }
        QCOMPARE(texts, QStringList({"Restore", "Compare", "Close"}));

        // A new QDialog already has the result 0, which is Rejected. Setting Accepted first makes
        // the final check depend on the click.
        browser.setResult(QDialog::Accepted);
        browser.close_btn->click();
        QCOMPARE(browser.result(), int(QDialog::Rejected));
    }

    // Code points, not UTF-16 units: U+1F600 is greater than U+FFFD.
    void orders_names_by_code_point()
    {
        VersionFolders folders("code_points");
        write_file(folders.source_file("a.txt"), "now");
        // In UTF-16 the second name starts with the surrogate 0xD83D, which is below 0xFFFD, so
        // comparing QStrings with < would put the first name on top. By code point 0x1F600 is
        // above 0xFFFD, and "z" (0x7A) comes last either way.
        for (const QString &name :
             {QString::fromUtf8("\xef\xbf\xbd"), QString::fromUtf8("\xf0\x9f\x98\x80"), QString("z")})
            folders.add_copy(name, "a.txt", name.toUtf8());
        VersionBrowser browser(folders.source_file("a.txt"), folders.backup, folders.source);
        QCOMPARE(rows(browser),
                 QStringList({QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xef\xbf\xbd"), "z"}));
    }

    void file_directly_in_the_source_folder_has_a_dot_component()
    {
        VersionFolders folders("top_level");
        write_file(folders.source_file("top.md"), "now");
        folders.add_copy("20250101_101010", "top.md", "then");
        // Both folders are passed with a trailing slash, which must neither double the slash in
        // the copy's path nor spoil the part relative to the source.
        VersionBrowser browser(folders.source_file("top.md"), folders.backup + "/", folders.source + "/");
        QCOMPARE(browser.versions.size(), 1);
        // The folder of top.md relative to the source is ".", and it stays in the path as a
        // component of its own. Code that compares such paths as strings has to expect "/./".
        QCOMPARE(browser.versions[0].path, folders.backup + "/20250101_101010/./top.md");
        QCOMPARE(shown_preview(browser), QString("then"));
    }

    void no_versions_leave_list_and_preview_empty()
    {
        VersionFolders folders("no_versions");
        write_file(folders.source_file("a.txt"), "now");
        folders.add_junk("a.txt");
        // Two ways to have no copies: a backup folder without any copy of this file, and one that
        // does not exist. Both give an empty browser and no message box, unlike the file in the
        // folder's place in the next test.
        for (const QString &backup : {folders.backup, folders.backup + "/missing"}) {
            VersionBrowser browser(folders.source_file("a.txt"), backup, folders.source);
            QCOMPARE(browser.version_list->count(), 0);
            QVERIFY(browser.versions.isEmpty());
            QCOMPARE(shown_preview(browser), QString());
        }
        QCOMPARE(DialogScript::current().boxes().size(), 0);
    }

    void a_file_at_the_backup_folder_path_fails_the_construction()
    {
        VersionFolders folders("backup_is_file");
        write_file(folders.source_file("a.txt"), "now");
        const QString not_a_folder = folders.backup + "/file";
        write_file(not_a_folder, "x");
        // The constructor itself throws, so no browser exists afterwards and callers have to
        // catch. QFAIL returns and does not throw, so the handler below cannot swallow it. The
        // message must name the path that could not be listed.
        try {
            VersionBrowser browser(folders.source_file("a.txt"), not_a_folder, folders.source);
            QFAIL("a file was listed as a folder");
        } catch (const std::runtime_error &failure) {
            QVERIFY2(QString(failure.what()).contains(not_a_folder), failure.what());
        }
    }

    void preview_of_each_kind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");  // the whole preview, or its start when it ends in "..."
        // QtTest calls a _data function once, before init() runs for its first row, so this text
        // is in the language the preceding test left. A test that ends in another language must
        // not be moved directly ahead of this one.
        const QString unsupported = translate("unsupported_format");
        // CRLF and a lone CR both become one line feed: three line ends go in and three come out,
        // with no empty line between "one" and "two".
        QTest::newRow("crlf and lone cr") << "notes.txt" << QByteArray("one\r\ntwo\rthree\n") << "one\ntwo\nthree\n";
        QTest::newRow("html source, upper case")
            << "page.HTML" << QByteArray("<b>bold</b> &amp;") << "<b>bold</b> &amp;";
        QTest::newRow("byte-order mark kept")
            << "data.json" << QByteArray("\xef\xbb\xbf{}") << QChar(0xfeff) + QString("{}");
        QTest::newRow("empty") << "empty.py" << QByteArray() << "";
        // 0xE9 opens a three-byte sequence in UTF-8 and nothing follows it. The preview then
        // reports an error instead of showing a replacement character.
        QTest::newRow("invalid utf-8") << "list.csv" << QByteArray("caf\xe9")
                                       << "Error reading file: Not valid UTF-8...";
        QTest::newRow("no extension") << "README" << QByteArray("text") << unsupported;
        QTest::newRow("other extension") << "notes.log" << QByteArray("text") << unsupported;
        // A name that is nothing but a dot and letters has no extension, so ".md" is not taken for
        // a Markdown file.
        QTest::newRow("leading dot only") << ".md" << QByteArray("text") << unsupported;
        // The length is passed because the bytes hold zeros; without it QByteArray would stop at
        // the first one and keep four of the six.
        QTest::newRow("binary") << "image.png" << QByteArray("\x89PNG\0\0", 6) << unsupported;
        // The extension picks the reader, whatever the bytes are. Plain text under .xlsx thus ends
        // as an Excel error and is not shown as text.
        QTest::newRow("not a workbook") << "sheet.xlsx" << QByteArray("plain text") << "Error reading Excel file: ...";
        QTest::newRow("workbook") << "budget.XLSX" << read_file(test_data("libreoffice_budget.xlsx"))
                                  << "=== Sheet: Budget ===\nItem\tAmount\tDue\tPaid\n...";
        QTest::newRow("document") << "report.docx" << read_file(test_data("libreoffice_report.docx"))
                                  << "Quarterly Report\n  Sales rose.  \n...";
        QTest::newRow("presentation") << "plans.pptx" << read_file(test_data("libreoffice_plans.pptx"))
                                      << "=== Slide 1 ===\nPlans for 2025\n...";
    }
    void preview_of_each_kind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        VersionFolders folders("preview");
        write_file(folders.source_file(name), "current");
        folders.add_copy("20250101_000000", name, bytes);
        VersionBrowser browser(folders.source_file(name), folders.backup, folders.source);
        const QString shown = shown_preview(browser);
        // The three dots are a marker in the table and no part of the preview, so they are cut off
        // before the comparison. A row whose whole text really ends in "..." would be checked by
        // its start alone.
        if (expected.endsWith("..."))
            QVERIFY2(shown.startsWith(expected.chopped(3)), qPrintable(shown));
        else
            QCOMPARE(shown, expected);
    }

    void missing_reader_shows_a_note_after_the_unsupported_text()
    {
        VersionFolders folders("missing_reader");
        write_file(folders.source_file("report.docx"), "current");
        folders.add_copy("20250101_000000", "report.docx", read_file(test_data("libreoffice_report.docx")));
        // The flag is global and the copy is read after the constructor returns, so it stays false
        // until shown_preview() has the text. It is set back before the checks because a failed
        // check returns at once and would leave later tests without the reader.
        DOCX_AVAILABLE = false;
        VersionBrowser browser(folders.source_file("report.docx"), folders.backup, folders.source);
        const QString shown = shown_preview(browser);
        DOCX_AVAILABLE = true;
        QVERIFY2(shown.startsWith(translate("unsupported_format") + "\n\nNote: "), qPrintable(shown));
        QVERIFY(shown.contains("Word documents"));
    }

    // The list is not read again: a copy removed since is shown as it is found then.
    void copies_removed_after_listing()
    {
        VersionFolders folders("removed");
        write_file(folders.source_file("a.txt"), "now");
        const QString gone = folders.add_copy("20250101_000000", "a.txt", "old");
        folders.add_copy("20250202_000000", "a.txt", "new");
        write_file(folders.source_file("b.log"), "now");
        const QString gone_log = folders.add_copy("20250101_000000", "b.log", "old");

        VersionBrowser text_browser(folders.source_file("a.txt"), folders.backup, folders.source);
        QVERIFY(QFile::remove(gone));
        // Row 1 is the older copy, the one just deleted. The row is still there, and the failure
        // shows up in the preview as a text that names the missing path.
        text_browser.version_list->setCurrentRow(1);
        QVERIFY2(shown_preview(text_browser).startsWith("Error reading file: "),
                 qPrintable(shown_preview(text_browser)));
        QVERIFY(shown_preview(text_browser).contains(text_browser.versions[1].path));

        VersionBrowser log_browser(folders.source_file("b.log"), folders.backup, folders.source);
        QVERIFY(QFile::remove(gone_log));
        // With one copy, row 0 is already current and choosing it again would signal nothing, so
        // the slot is called directly. The name ends in .log, and the unsupported text appears
        // even though the file is gone: no read error takes its place.
        log_browser.show_version(log_browser.version_list->item(0), nullptr);
        QCOMPARE(shown_preview(log_browser), translate("unsupported_format"));
    }

    // The dialog opens before the copy is read; of quick selections the last one's text stays.
    void preview_is_read_after_opening_and_the_newest_selection_wins()
    {
        VersionFolders folders("read_later");
        write_file(folders.source_file("a.txt"), "now");
        for (const char *folder : {"20250101_000000", "20250102_000000", "20250103_000000"})
            folders.add_copy(folder, "a.txt", QByteArray("copy of ") + folder);
        VersionBrowser browser(folders.source_file("a.txt"), folders.backup, folders.source);
        // These two checks have to stand before shown_preview(), which brings the text in. They
        // show that the constructor starts the reading without waiting for it.
        QVERIFY(browser.preview_pending());
        QCOMPARE(browser.preview->toPlainText(), QString());
        QCOMPARE(shown_preview(browser), QString("copy of 20250103_000000"));

        // Rows 1 and 2 are chosen with no wait between them, so the text of row 1 is still on its
        // way when row 2 takes over. Rows run from the newest folder down, which makes row 2 the
        // copy of 20250101.
        browser.version_list->setCurrentRow(1);
        QCOMPARE(browser.preview->toPlainText(), QString());  // the newest copy's text does not stand under row 1
        browser.version_list->setCurrentRow(2);
        // Texts are delivered in order, so row 1's, had it come, came before and was dropped.
        QCOMPARE(shown_preview(browser), QString("copy of 20250101_000000"));
    }

    // Arabic and Hebrew lay the dialog out right to left; the timestamps and the text still read left to right.
    void right_to_left_dialog_keeps_timestamps_in_order()
    {
        VersionFolders folders("right_to_left");
        write_file(folders.source_file("a.txt"), "now");
        folders.add_copy("20250101_000000", "a.txt", "one");
        folders.add_copy("20250202_000000", "a.txt", "two");
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        VersionBrowser browser(folders.source_file("a.txt"), folders.backup, folders.source);
        // compare_versions() builds the selection dialog and its two combos, which do not exist
        // before. The rejection lets the call return without a comparison.
        DialogScript::current().expect_dialog([](QDialog *) { return int(QDialog::Rejected); });
        browser.compare_versions();
        // Both directions are read while right to left is in force and kept in locals. The
        // application is then switched back ahead of the first check, since a failing one would
        // return and leave the following tests mirrored.
        const Qt::LayoutDirection dialog_direction = browser.layoutDirection();
        const Qt::LayoutDirection selection_direction = browser.version_selection_dialog->layoutDirection();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(dialog_direction, Qt::RightToLeft);
        QCOMPARE(selection_direction, Qt::RightToLeft);
        for (const QWidget *in_order :
             {static_cast<QWidget *>(browser.version_list), static_cast<QWidget *>(browser.preview),
              static_cast<QWidget *>(browser.first_combo), static_cast<QWidget *>(browser.second_combo)})
            QCOMPARE(in_order->layoutDirection(), Qt::LeftToRight);
    }

    void no_current_item_keeps_the_preview()
    {
        VersionFolders folders("cleared");
        write_file(folders.source_file("a.txt"), "now");
        folders.add_copy("20250101_000000", "a.txt", "shown");
        VersionBrowser browser(folders.source_file("a.txt"), folders.backup, folders.source);
        // The text of row 0 has not been fetched yet at this point. Losing the current item, by
        // signal and by direct call, must therefore neither empty the preview nor drop the pending
        // text.
        browser.version_list->setCurrentItem(nullptr);
        browser.show_version(nullptr, nullptr);
        QCOMPARE(shown_preview(browser), QString("shown"));
    }

    // Only the title, the buttons and the small dialogs built so far change.
    void update_language_retexts_what_was_built()
    {
        VersionFolders folders("language");
        write_file(folders.source_file("a.txt"), "now");
        folders.add_copy("20250101_000000", "a.txt", "one");
        folders.add_copy("20250202_000000", "a.txt", "two");
        VersionBrowser browser(folders.source_file("a.txt"), folders.backup, folders.source);
        const QString preview_text = shown_preview(browser);

        Language.set("DE");
        // Neither small dialog has been built, so their pointers are null; update_language() has
        // to pass over them, and the checks below show that it does not build them either.
        browser.update_language();
        QCOMPARE(browser.windowTitle(), translate("version_history", {"a.txt"}));
        QCOMPARE(browser.restore_button->text(), translate("restore"));
        QCOMPARE(browser.compare_button->text(), translate("compare"));
        QCOMPARE(browser.close_btn->text(), translate("close"));
        QVERIFY(!browser.confirm_dialog);
        QVERIFY(!browser.version_selection_dialog);

        // A declined restore builds the confirmation; a cancelled choice the selection.
        Language.set("EN");
        // Has to precede the call: restore_version() opens its dialog and needs the answer before
        // it returns. The confirmation outlives the rejection, which is why it can be given new
        // texts later.
        DialogScript::current().expect_dialog([](QDialog *) { return int(QDialog::Rejected); });
        browser.restore_version();
        DialogScript::current().expect_dialog([](QDialog *) { return int(QDialog::Rejected); });
        browser.compare_versions();
        // Taken while the language is English, to compare with after the switch to French.
        const QString first_item = browser.first_combo->itemText(0);

        Language.set("FR");
        browser.update_language();
        QCOMPARE(browser.confirm_dialog->windowTitle(), translate("confirm_restore"));
        QCOMPARE(browser.message_label->text(), translate("restore_version_over", {"a.txt"}));
        QCOMPARE(browser.yes_btn->text(), translate("yes"));
        QCOMPARE(browser.no_btn->text(), translate("no"));
        QCOMPARE(browser.version_selection_dialog->windowTitle(), translate("select_versions_to_compare"));
        QCOMPARE(browser.first_version_label->text(), translate("first_version"));
        QCOMPARE(browser.second_version_label->text(), translate("second_version"));
        QCOMPARE(browser.ok_btn->text(), translate("ok"));
        QCOMPARE(browser.cancel_btn->text(), translate("cancel"));
        // The checks above compare with translate() and would also hold if French gave the English
        // words. This one makes sure that the switch really changed a text.
        QVERIFY(browser.windowTitle() != QString("Version History - a.txt"));
        // Made texts stay as they were.
        QCOMPARE(browser.first_combo->itemText(0), first_item);
        QCOMPARE(shown_preview(browser), preview_text);
        QCOMPARE(rows(browser), QStringList({"20250202 000000", "20250101 000000"}));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output is included below, after
// the class is complete.
WC_TEST_MAIN(TestVersionBrowser)
#include "test_version_browser.moc"
