/*
 * Drives the file comparison dialog through its buttons and its members. versions() writes two
 * files, a dialog built on them starts a worker thread, and wait_for_result() runs the event loop
 * until the diff and the simple listing made from it are in. Until then the view holds only a
 * placeholder, so checks of a result have to follow the wait. line_kinds() turns the view's
 * colours into words, which lets a whole view be compared as one list. The language and the global
 * thread pool are shared by the whole process, so they are put back after a test has changed them.
 */
#include "history/file_comparison_thread.h"
#include "history/ui/file_comparison_dialog.h"
#include "history/ui/line_view.h"
#include "i18n/translations.h"
#include "layout_text.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QTextEdit>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

// The colour kind of one character format of the detailed view.
QString kind_of(const QTextCharFormat &format)
{
    // An unset brush still answers with a colour, black by default, so the colour alone cannot
    // tell "not set" from "set to black". The property flags make that difference.
    const bool has_background = format.hasProperty(QTextFormat::BackgroundBrush);
    const bool has_foreground = format.hasProperty(QTextFormat::ForegroundBrush);
    const QColor background = format.background().color();
    const QColor foreground = format.foreground().color();
    if (!has_background && !has_foreground)
        return "plain";
    // Without has_foreground, a green line whose text colour was never set would pass as "added"
    // too, because the default brush is black.
    if (background == QColor(Qt::green) && has_foreground && foreground == QColor(Qt::black))
        return "added";
    if (background == QColor(Qt::red) && has_foreground && foreground == QColor(Qt::white))
        return "removed";
    // Context lines must leave the text colour alone; grey with any foreground set counts as
    // "other" and fails the comparison.
    if (background == QColor(Qt::lightGray) && !has_foreground)
        return "context";
    return "other";
}

// One kind per line of the view: the colour its highlighter gives it, "empty"
// for a line without text.
QStringList line_kinds(const LineView *view)
{
    QStringList kinds;
    // A line without text is reported before its format is asked for, so these lists say nothing
    // about the colour of blank lines.
    for (qsizetype i = 0; i < view->line_count(); ++i)
        kinds << (view->line(i).isEmpty() ? "empty" : kind_of(view->line_format(i)));
    return kinds;
}

}  // namespace

// Tests that open a dialog write their own pair of files and build their own window, so they can
// run singly or in any order. The geometry checks count on a test screen of 800 x 800.
class TestFileComparisonDialog : public QObject {
    Q_OBJECT

private:
    QString root_;
    // Raised before each use, so the first pair goes to case1, the next to case2, and no test
    // finds files left by another.
    int case_number_ = 0;

    // Two versions of one file name, in two timestamp folders.
    QPair<QString, QString> versions(const QString &name, const QString &first, const QString &second)
    {
        // The paths are joined with forward slashes, and the header tests rely on it:
        // extract_version_from_path() finds no version in such a path, although its folder is
        // named like a timestamp.
        const QString base = root_ + "/case" + QString::number(++case_number_);
        QDir().mkpath(base + "/20250101_100000");
        QDir().mkpath(base + "/20250102_100000");
        const QPair<QString, QString> paths{base + "/20250101_100000/" + name, base + "/20250102_100000/" + name};
        write_file(paths.first, first.toUtf8());
        write_file(paths.second, second.toUtf8());
        return paths;
    }

    // The worker's result and the simple listing made from it are in.
    static bool wait_for_result(FileComparisonDialog &dialog)
    {
        // QTRY_VERIFY_WITH_TIMEOUT leaves the enclosing function with a bare return when it fails,
        // which a function returning bool does not allow. The lambda gives it a void function to
        // leave; the state is then read again, so that the caller's QVERIFY can end the test.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!dialog.comparison_pending(), 30000); }();
        return !dialog.comparison_pending();
    }

private slots:
    void initTestCase() { root_ = TestEnvironment::current().make_folder("backups"); }
    // Runs after each test function, also after one that stopped at a failed check, so a language
    // set halfway does not reach the next test.
    void cleanup() { Language.set("EN"); }

    void version_text_of_a_path_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("version");
        QTest::newRow("timestamp folder") << R"(C:\backup\20250723_141502\notes.txt)"
                                          << "2025-07-23 14:15:02";
        QTest::newRow("leap day") << R"(D:\b\20240229_000000\x)"
                                  << "2024-02-29 00:00:00";
        // The part has the shape of a timestamp, eight digits, an underscore and six digits, but
        // is no real date. It is then returned unchanged rather than as "Unknown Version"; the
        // same holds for the impossible days and times below.
        QTest::newRow("month 13 kept as is") << R"(C:\b\20251301_120000\x)"
                                             << "20251301_120000";
        QTest::newRow("30 February kept as is") << R"(C:\b\20250230_120000\x)"
                                                << "20250230_120000";
        QTest::newRow("29 February of a common year") << R"(C:\b\20250229_120000\x)"
                                                      << "20250229_120000";
        QTest::newRow("hour 24 kept as is") << R"(C:\b\20250101_240000\x)"
                                            << "20250101_240000";
        QTest::newRow("second 60 kept as is") << R"(C:\b\20250101_235960\x)"
                                              << "20250101_235960";
        QTest::newRow("year 0 kept as is") << R"(C:\b\00000101_120000\x)"
                                           << "00000101_120000";
        // Only the beginning of the part has to look like a timestamp. With "_old" behind it the
        // part no longer reads as a date, so all of it is returned.
        QTest::newRow("more after the timestamp") << R"(C:\b\20250101_120000_old\x)"
                                                  << "20250101_120000_old";
        // The search ends at the first part that looks right, even if it is no date: the valid
        // 20250101_120000 after it is not used.
        QTest::newRow("first timestamp-like part decides") << R"(C:\20251301_000000\20250101_120000\x)"
                                                           << "20251301_000000";
        // Only backslashes separate parts. The whole path is therefore one part, and it begins
        // with "/backup", not with digits.
        QTest::newRow("forward slashes are one part") << "/backup/20250101_120000/notes.txt"
                                                      << "Unknown Version";
        // Again a single part, this time beginning like a timestamp, so the full path including
        // the file name comes back.
        QTest::newRow("forward-slash path beginning like a timestamp") << "20250101_120000/notes.txt"
                                                                       << "20250101_120000/notes.txt";
        // The part spells 20250101 in Arabic-Indic digits. They count as digits when a part is
        // chosen but do not yield a date, so the part is returned as it stands and the ASCII
        // timestamp after it is not reached.
        QTest::newRow("other script's digits begin a part too")
            << QStringLiteral("C:\\b\\\u0662\u0660\u0662\u0665\u0660\u0661\u0660\u0661_120000\\20250101_120000\\x")
            << QStringLiteral("\u0662\u0660\u0662\u0665\u0660\u0661\u0660\u0661_120000");
        QTest::newRow("no timestamp at all") << R"(C:\docs\notes.txt)"
                                             << "Unknown Version";
        QTest::newRow("too short") << R"(C:\b\20250101_12000\x)"
                                   << "Unknown Version";
    }
    void version_text_of_a_path()
    {
        QFETCH(QString, path);
        QFETCH(QString, version);
        QCOMPARE(FileComparisonDialog::extract_version_from_path(path), version);
    }

    void header_names_the_first_file_and_both_versions_data()
    {
        QTest::addColumn<QString>("version1");
        QTest::addColumn<QString>("version2");
        QTest::addColumn<QString>("header");
        QTest::newRow("both given") << "20250101 100000"
                                    << "20250102 100000"
                                    << "Comparing: <i>a&lt;.txt (20250101 100000 vs 20250102 100000)";
        // Derived from the paths, which have forward slashes only.
        const QString derived = "Comparing: <i>a&lt;.txt (Unknown Version vs Unknown Version)";
        // Version texts are used only as a pair. With one of them null or empty the other is
        // dropped as well, so "v1" does not appear in the header.
        QTest::newRow("second missing") << "v1" << QString() << derived;
        QTest::newRow("first empty") << ""
                                     << "v2" << derived;
    }
    void header_names_the_first_file_and_both_versions()
    {
        QFETCH(QString, version1);
        QFETCH(QString, version2);
        QFETCH(QString, header);
        // The file name holds a tag and an entity. Rich text would swallow the one and decode the
        // other; the plain text format checked below keeps both visible.
        const auto [file1, file2] = versions("<i>a&lt;.txt", "1\n", "1\n");
        FileComparisonDialog dialog(file1, file2, version1, version2);
        QCOMPARE(dialog.header_label->text(), header);
        QCOMPARE(dialog.header_label->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.windowTitle(), QString("File Comparison"));
        // The test screen is 800 x 800: the usual 300, 300, 900 x 700 is moved and narrowed onto it.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        // The width of 900 is cut to 800, which forces x to 0; the height of 700 fits, so y only
        // moves up to 800 - 700 = 100.
        QCOMPARE(dialog.geometry(), QRect(0, 100, 800, 700));
        QVERIFY(!dialog.parent());
        QCOMPARE(layout_text(dialog.layout(), {{dialog.header_label, "header"},
                                               {dialog.help_btn, "help"},
                                               {dialog.text_edit, "view"},
                                               {dialog.view_mode_btn, "switch"},
                                               {dialog.ok_btn, "ok"}}),
                 QString("V[H[header help] view H[switch ~ ok]]"));
        QCOMPARE(dialog.help_btn->text(), QString("Help"));
        QCOMPARE(dialog.view_mode_btn->text(), QString("Switch to Simple View"));
        QCOMPARE(dialog.ok_btn->text(), QString("OK"));
        QCOMPARE(dialog.text_edit->font().family(), QString("Courier"));
        QCOMPARE(dialog.text_edit->font().pointSize(), 10);
        QVERIFY(wait_for_result(dialog));
    }

    void detailed_view_colours_each_line_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("kinds");
        // The view shows "--- notes.txt", "+++ notes.txt", "@@ -1,3 +1,3 @@", " a", "", "-b", "",
        // "+x", "", " c", "". Colours go by the first character, so the two file name lines count
        // as removed and added. The blank lines arise because each content line keeps its own line
        // feed and is joined to the next with another.
        QTest::newRow("one line replaced") << "a\nb\nc\n"
                                           << "a\nx\nc\n"
                                           << QStringList{"removed", "added", "plain", "context", "empty", "removed",
                                                          "empty",   "added", "empty", "context", "empty"};
        // A paragraph separator ends a diff line ("-a\u2029"), and the view breaks lines at line feeds only.
        QTest::newRow("line ending in a paragraph separator")
            << QStringLiteral("a\u2029b\nc\n") << "x\nc\n"
            << QStringList{"removed", "added", "plain", "removed", "removed",
                           "empty",   "added", "empty", "context", "empty"};
    }
    void detailed_view_colours_each_line()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, kinds);
        const auto [file1, file2] = versions("notes.txt", first, second);
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        // Checked before anything runs the event loop, so the placeholder must still be there,
        // however fast the worker is.
        QCOMPARE(dialog.text_edit->toPlainText(), QString("Comparing..."));
        QVERIFY(wait_for_result(dialog));
        // Both header lines carry the bare file name, not the two different folders.
        QVERIFY(dialog.original_diff.startsWith("--- notes.txt\n+++ notes.txt\n@@ "));
        QCOMPARE(dialog.text_edit->toPlainText(), dialog.original_diff);
        QCOMPARE(line_kinds(dialog.text_edit), kinds);
    }

    // The simple listing is made off the GUI thread in the language of the moment its diff
    // arrived, not in one the user switches to while it is made (nor half in each).
    void simple_listing_keeps_the_language_of_its_result()
    {
        const auto [file1, file2] = versions("notes.txt", "a\n", "b\n");
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        // The first result has to be in before the pool is blocked: original_diff is reused below,
        // and the listing made from it needs a pool thread as well.
        QVERIFY(wait_for_result(dialog));
        // The pool's one thread is held, so the listing is made only after the switch.
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore release;
        // The semaphore starts at 0, so this job occupies the only thread until release() is
        // called. It must be started before show_comparison(), or the listing could be made before
        // the language changes.
        pool->start([&release] { release.acquire(); });
        dialog.show_comparison(dialog.original_diff, QString());
        Language.set("DE");
        release.release();
        const bool made = wait_for_result(dialog);
        // The blocking job refers to the local semaphore and must have ended before this function
        // returns. The pool and the language are restored before the first QVERIFY, because a
        // failed check returns at once and would leave later tests with a single thread.
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
        Language.set("EN");
        QVERIFY(made);
        // The tags are still the English ones, although the listing was made while German was set.
        QVERIFY2(dialog.simple_diff.endsWith("[REMOVED] a\n[ADDED] b"), qPrintable(dialog.simple_diff));
    }

    void views_switch_back_and_forth()
    {
        const auto [file1, file2] = versions("notes.txt", "a\nb\nc\n", "a\nx\nc\n");
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        // Switched before the result: it arrives in the simple view.
        QTest::mouseClick(dialog.view_mode_btn, Qt::LeftButton);
        QCOMPARE(dialog.view_mode_btn->text(), QString("Switch to Detailed View"));
        QCOMPARE(dialog.text_edit->toPlainText(), QString("Comparing..."));
        QVERIFY(wait_for_result(dialog));
        const QString banner(60, u'=');
        // The section title takes the old side's range from "@@ -1,3 +1,3 @@", which gives "-1,3".
        // The file name lines and the blank lines of the diff are left out, and the listing starts
        // with a line feed, so its first line is empty.
        const QString simple = "\n" + banner + "\nCHANGES IN SECTION: Line -1,3\n" + banner
                               + "\n[SAME] a\n[REMOVED] b\n[ADDED] x\n[SAME] c";
        QCOMPARE(dialog.text_edit->toPlainText(), simple);
        const QStringList simple_kinds = line_kinds(dialog.text_edit);
        // A set, because only the kinds that occur matter here: no line of the simple view may
        // carry a colour.
        QCOMPARE(QSet<QString>(simple_kinds.cbegin(), simple_kinds.cend()), QSet<QString>({"plain", "empty"}));

        QTest::mouseClick(dialog.view_mode_btn, Qt::LeftButton);
        QCOMPARE(dialog.view_mode_btn->text(), QString("Switch to Simple View"));
        QCOMPARE(dialog.text_edit->toPlainText(), dialog.original_diff);
        // Skips the three header lines; the next three are " a", the blank line after it and "-b".
        QCOMPARE(line_kinds(dialog.text_edit).mid(3, 3), QStringList({"context", "empty", "removed"}));

        // A line the user selected in the detailed view leaves no selection or colour behind.
        dialog.text_edit->select_all();
        QTest::mouseClick(dialog.view_mode_btn, Qt::LeftButton);
        QCOMPARE(dialog.text_edit->toPlainText(), simple);
        QCOMPARE(line_kinds(dialog.text_edit), simple_kinds);
        QCOMPARE(dialog.text_edit->selected_text(), QString());
        QCOMPARE(dialog.view_mode_btn->text(), QString("Switch to Detailed View"));
    }

    void identical_files_show_no_differences()
    {
        const auto [file1, file2] = versions("same.txt", "a\n", "a\n");
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        QVERIFY(wait_for_result(dialog));
        // An empty diff is the mark of equal files; the message appears only in the view and is
        // not stored in original_diff.
        QCOMPARE(dialog.original_diff, QString());
        QCOMPARE(dialog.text_edit->toPlainText(), QString("No differences found between the files."));
        QCOMPARE(line_kinds(dialog.text_edit), QStringList({"plain"}));
        dialog.toggle_view_mode();
        QCOMPARE(dialog.text_edit->toPlainText(), QString("No differences found between the files."));
    }

    void an_error_stays_shown_in_both_views()
    {
        const auto [file1, file2] = versions("same.txt", "a\n", "a\n");
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        QVERIFY(wait_for_result(dialog));
        // The files are equal and the diff is empty, so only the error argument keeps the view
        // from reporting "no differences". The tag and the braces in it show that the message is
        // taken neither as markup nor as a pattern to fill in.
        dialog.show_comparison(QString(), "<b>disk</b> failed {}");
        const QString shown = "Error comparing files: <b>disk</b> failed {}";
        QCOMPARE(dialog.text_edit->toPlainText(), shown);
        QCOMPARE(line_kinds(dialog.text_edit), QStringList({"plain"}));
        QCOMPARE(dialog.current_mode, FileComparisonDialog::ViewMode::Detailed);
        QCOMPARE(dialog.view_mode_btn->text(), QString("Switch to Simple View"));
        // Never "no differences" after a failure, whichever view is chosen.
        dialog.toggle_view_mode();
        QCOMPARE(dialog.text_edit->toPlainText(), shown);
        dialog.toggle_view_mode();
        QCOMPARE(dialog.text_edit->toPlainText(), shown);
    }

    void markup_in_a_line_is_shown_literally()
    {
        const auto [file1, file2] = versions("page.html", "<b>x</b>\n&lt;\n", "<i>y</i>\n&lt;\n");
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        QVERIFY(wait_for_result(dialog));
        // "-<b>x</b>" and "+<i>y</i>" are each followed by a blank line. The last line, " &lt;",
        // ends with its own line feed only, as nothing is joined after it.
        QCOMPARE(dialog.text_edit->toPlainText(),
                 QString("--- page.html\n+++ page.html\n@@ -1,2 +1,2 @@\n-<b>x</b>\n\n+<i>y</i>\n\n &lt;\n"));
        dialog.toggle_view_mode();
        QVERIFY(dialog.text_edit->toPlainText().endsWith("[REMOVED] <b>x</b>\n[ADDED] <i>y</i>\n[SAME] &lt;"));
    }

    void closing_never_waits_for_the_worker_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed and destroyed") << true;
        QTest::newRow("closed, kept") << false;
    }
    void closing_never_waits_for_the_worker()
    {
        QFETCH(bool, destroy);
        // Large enough that the worker is still reading when the dialog closes.
        QString first;
        QString second;
        for (int i = 0; i < 400000; ++i) {
            first += "line " + QString::number(i) + "\n";
            second += "line " + QString::number(i % 97 ? i : -i) + "\n";
        }
        const auto [file1, file2] = versions("big.txt", first, second);
        auto dialog = std::make_unique<FileComparisonDialog>(file1, file2, "v1", "v2");
        // Taken while the dialog still exists, since its member cannot be read after the reset.
        // QPointer turns null when the worker is deleted, which the checks below use to follow its
        // life.
        const QPointer<FileComparisonThread> worker = dialog->comparison_thread;
        // If the worker had already finished, the check after closing would prove nothing about
        // waiting.
        QVERIFY(worker && worker->isRunning());
        dialog->reject();
        if (destroy)
            dialog.reset();
        QVERIFY2(worker && worker->isRunning(), "the dialog must not wait for or delete its worker");
        // Once done, the worker has to go away by itself, even with no dialog left to delete it;
        // the macro keeps the event loop running meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 60000);
        if (!destroy) {
            QVERIFY(dialog->isHidden());
            // A dialog that was closed but kept still receives its result.
            QVERIFY(dialog->original_diff.contains("\n-line 97\n"));
        }
    }

    void help_is_shown_as_rich_text()
    {
        const auto [file1, file2] = versions("same.txt", "a\n", "a\n");
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        QVERIFY(wait_for_result(dialog));
        bool handled = false;
        // The handler has to be in place before the click that opens the help. Its checks sit in
        // an inner void lambda, because a failing QCOMPARE returns without a value while the
        // handler must return the dialog's result.
        DialogScript::current().expect_dialog([&](QDialog *help) {
            handled = true;
            [&] {
                QCOMPARE(help->parent(), &dialog);
                QCOMPARE(help->windowTitle(), QString("Comparison Help"));
                QCOMPARE(help->geometry(), QRect(200, 300, 600, 500));  // 400, 300 moved onto 800 x 800
                const auto *text = help->findChild<QTextEdit *>();
                QVERIFY(text && text->isReadOnly());
                // No names are given, so layout_text() falls back to the class names.
                QCOMPARE(layout_text(help->layout(), {}), QString("V[QTextEdit QPushButton]"));
                QVERIFY(text->toPlainText().startsWith("How to Read File Comparison Results"));
                // A tag visible in the plain text would mean that the help had been set as plain
                // text instead of being parsed.
                QVERIFY(!text->toPlainText().contains("<h3>"));
                auto *close_btn = help->findChild<QPushButton *>();
                QCOMPARE(dialog.close_btn.data(), close_btn);
                QCOMPARE(close_btn->text(), QString("Close"));
                QTest::mouseClick(close_btn, Qt::LeftButton);
                QCOMPARE(help->result(), int(QDialog::Accepted));
            }();
            return help->result();
        });
        QTest::mouseClick(dialog.help_btn, Qt::LeftButton);
        QVERIFY(handled);
        QVERIFY(!dialog.close_btn);  // gone with the help dialog
        QCOMPARE(dialog.text_edit->toPlainText(), QString("No differences found between the files."));
    }

    void update_language_retexts_in_place()
    {
        const auto [file1, file2] = versions("notes.txt", "a\n", "b\n");
        // Version texts derived as "Unknown Version" keep the language they were made in.
        FileComparisonDialog dialog(file1, file2);
        QVERIFY(wait_for_result(dialog));
        const QString shown = dialog.text_edit->toPlainText();
        Language.set("DE");
        dialog.update_language();
        QCOMPARE(dialog.windowTitle(), QString("Dateivergleich"));
        QCOMPARE(dialog.help_btn->text(), QString("Hilfe"));
        QCOMPARE(dialog.view_mode_btn->text(), QString("Zur einfachen Ansicht wechseln"));
        QCOMPARE(dialog.ok_btn->text(), QString("OK"));
        QCOMPARE(dialog.header_label->text(), QString("Vergleich: notes.txt (Unknown Version mit Unknown Version)"));
        // Only the labels around the view are translated; the comparison shown in it keeps its
        // text.
        QCOMPARE(dialog.text_edit->toPlainText(), shown);
        // In Arabic the name and the versions keep their own reading order.
        Language.set("AR");
        dialog.update_language();
        // U+2066 and U+2069 are Unicode's left-to-right isolate and its end; they keep the name
        // from being reordered by the Arabic text around it.
        QVERIFY(dialog.header_label->text().contains(QStringLiteral("\u2066notes.txt\u2069")));
        QVERIFY(dialog.header_label->text().contains(QStringLiteral("\u2066Unknown Version\u2069")));
        // update_language() is not called here: the switch below must fetch its button text in the
        // current language on its own.
        Language.set("DE");

        dialog.toggle_view_mode();
        QCOMPARE(dialog.view_mode_btn->text(), QString("Zur detaillierten Ansicht wechseln"));
        Language.set("EN");
        dialog.update_language();
        // The text follows the mode as well as the language: the simple view is on, so the button
        // has to offer the detailed one.
        QCOMPARE(dialog.view_mode_btn->text(), QString("Switch to Detailed View"));
        QCOMPARE(dialog.windowTitle(), QString("File Comparison"));
    }

    void ok_accepts()
    {
        const auto [file1, file2] = versions("same.txt", "a\n", "a\n");
        FileComparisonDialog dialog(file1, file2, "v1", "v2");
        // A dialog that was never shown counts as hidden, so without this the isHidden() check
        // would hold even if the button did nothing.
        dialog.show();
        QTest::mouseClick(dialog.ok_btn, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.isHidden());
        QVERIFY(wait_for_result(dialog));
    }
};

WC_TEST_MAIN(TestFileComparisonDialog)
#include "test_file_comparison_dialog.moc"
