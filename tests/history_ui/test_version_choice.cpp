// The choice of two versions to compare: the drop-downs, the checks, and which copy
// becomes which side of the comparison.
#include "history/file_comparison_thread.h"
#include "history/ui/file_comparison_dialog.h"
#include "history/ui/version_browser.h"
#include "i18n/translations.h"
#include "layout_text.h"
#include "version_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// What the comparison dialog was made with.
struct Compared {
    // Filled by the callback from expect_choice through a pointer, so the object must outlive the
    // call of compare_versions(). Fields left empty mean that no comparison dialog was opened.
    QString file1, file2, version1, version2;
    bool parentless = false;
};

}  // namespace

// Each test makes a browser with a number of versions, queues the answers and calls
// compare_versions(), which runs through the selection and, if the choice is accepted and valid,
// the comparison dialog. What reached that dialog is read from Compared, refusals from the
// recorded boxes.
class TestVersionChoice : public QObject {
    Q_OBJECT

    DialogScript &script() { return DialogScript::current(); }

    // A browser of notes.txt with count versions, newest ("v1") first.
    static std::unique_ptr<VersionBrowser> browser_with(const VersionFolders &folders, int count)
    {
        write_file(folders.source_file("notes.txt"), "now");
        // Copies are made oldest first: with a count of 3, i = 0 gives 20250101_120000, and i = 2
        // gives 20250103_120000, which is listed on top as v1. The day is one digit after a fixed
        // zero, so count may be 9 at most.
        for (int i = 0; i < count; ++i)
            folders.add_copy("2025010" + QString::number(i + 1) + "_120000", "notes.txt",
                             "version " + QByteArray::number(i));
        return std::make_unique<VersionBrowser>(folders.source_file("notes.txt"), folders.backup, folders.source);
    }

    // The selection is answered by choose (which may set the drop-downs); a comparison
    // dialog that follows is recorded in compared and closed.
    void expect_choice(const std::function<int(VersionBrowser &)> &choose, VersionBrowser &browser, Compared *compared)
    {
        // choose runs while the selection is open, when the drop-downs exist. It is copied into
        // the callback, but the browser is held by reference and must live until the dialog has
        // been answered.
        script().expect_dialog([&browser, choose](QDialog *) { return choose(browser); });
        // Queued for a choice that should lead to a comparison. A test that expects none passes
        // null, as an unused answer would fail in cleanup().
        if (compared)
            script().expect_dialog([compared](QDialog *dialog) {
                auto *comparison = qobject_cast<FileComparisonDialog *>(dialog);
                if (comparison)
                    *compared = {comparison->file1, comparison->file2, comparison->version1_label,
                                 comparison->version2_label, comparison->parentWidget() == nullptr};
                return int(QDialog::Accepted);
            });
    }

private slots:
    void init()
    {
        script().clear();
        Language.set("EN");
    }
    void cleanup()
    {
        QCOMPARE(script().pending(), 0);
        // Waits for comparison threads, so that none runs on into the next test.
        FileComparisonThread::wait_for_all();
    }

    void fewer_than_two_versions_are_refused_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
    }
    void fewer_than_two_versions_are_refused()
    {
        QFETCH(int, count);
        VersionFolders folders("fewer");
        auto browser = browser_with(folders, count);
        script().expect_message();
        browser->compare_versions();
        QCOMPARE(script().boxes().size(), 1);
        QCOMPARE(script().boxes()[0].kind, MessageKind::Warning);
        QCOMPARE(script().boxes()[0].title, QString("Warning"));
        QCOMPARE(script().boxes()[0].text, QString("Need at least 2 versions to compare"));
        QCOMPARE(script().boxes()[0].parent.data(), browser.get());
        // The refusal comes before the selection is built, so there is no dialog to clean up or to
        // change the language of.
        QVERIFY(!browser->version_selection_dialog);
    }

    // By default the second newest is compared with the newest, older side first.
    void default_choice_runs_from_older_to_newer()
    {
        VersionFolders folders("default_choice");
        auto browser = browser_with(folders, 3);
        Compared compared;
        // Accepts without touching the drop-downs, so the comparison shows their defaults.
        expect_choice([](VersionBrowser &) { return int(QDialog::Accepted); }, *browser, &compared);
        browser->compare_versions();

        // The selection still exists after its answer, so its widgets can be examined here.
        QDialog *selection = browser->version_selection_dialog;
        QCOMPARE(selection->parentWidget(), browser.get());
        QCOMPARE(selection->windowTitle(), QString("Select Versions to Compare"));
        QVERIFY(selection->isModal());
        QCOMPARE(selection->geometry(), QRect(300, 200, 400, 150));
        QCOMPARE(layout_text(selection->layout(), {{browser->first_version_label, "first_label"},
                                                   {browser->first_combo, "first"},
                                                   {browser->second_version_label, "second_label"},
                                                   {browser->second_combo, "second"},
                                                   {browser->ok_btn, "ok"},
                                                   {browser->cancel_btn, "cancel"}}),
                 QString("V[H[first_label first] H[second_label second] H[ok cancel]]"));
        QCOMPARE(browser->first_version_label->text(), QString("First Version:"));
        QCOMPARE(browser->second_version_label->text(), QString("Second Version:"));
        QCOMPARE(browser->ok_btn->text(), QString("OK"));
        QCOMPARE(browser->cancel_btn->text(), QString("Cancel"));
        // The script answered the dialog without using its buttons, so they are clicked now. The
        // result must go to accepted and then to rejected.
        browser->ok_btn->click();
        QCOMPARE(selection->result(), int(QDialog::Accepted));
        browser->cancel_btn->click();
        QCOMPARE(selection->result(), int(QDialog::Rejected));
        QCOMPARE(browser->first_combo->count(), 3);
        // The number after the timestamp is the index plus one, counted from the newest: index 0
        // is v1, index 2 is v3.
        QCOMPARE(browser->first_combo->itemText(0), QString("20250103 120000 (v1)"));
        QCOMPARE(browser->first_combo->itemText(2), QString("20250101 120000 (v3)"));
        // Each entry carries its index into versions as data.
        QCOMPARE(browser->second_combo->itemData(1).toInt(), 1);
        QCOMPARE(browser->first_combo->currentIndex(), 0);
        QCOMPARE(browser->second_combo->currentIndex(), 1);

        // The sides are swapped: the second drop-down gives file1 and the first gives file2. The
        // defaults 0 and 1 thus make versions[1], of 2 January, the first side and versions[0], of
        // 3 January, the second.
        QCOMPARE(compared.file1, browser->versions[1].path);
        QCOMPARE(compared.file2, browser->versions[0].path);
        QCOMPARE(compared.version1, QString("20250102 120000"));
        QCOMPARE(compared.version2, QString("20250103 120000"));
        QVERIFY(compared.parentless);
        QCOMPARE(script().boxes().size(), 0);
    }

    // The drop-downs are taken as chosen, never reordered by date.
    void older_first_choice_runs_from_newer_to_older()
    {
        VersionFolders folders("reversed_choice");
        auto browser = browser_with(folders, 3);
        Compared compared;
        expect_choice(
            [](VersionBrowser &b) {
                // The same swap with the other order: the first drop-down at 2 and the second at 0
                // give file1 = versions[0] and file2 = versions[2]. Sorting by date would exchange
                // them and fail below.
                b.first_combo->setCurrentIndex(2);
                b.second_combo->setCurrentIndex(0);
                return int(QDialog::Accepted);
            },
            *browser, &compared);
        browser->compare_versions();
        QCOMPARE(compared.file1, browser->versions[0].path);
        QCOMPARE(compared.file2, browser->versions[2].path);
        QCOMPARE(compared.version1, browser->versions[0].timestamp);
        QCOMPARE(compared.version2, browser->versions[2].timestamp);
    }

    void same_version_twice_is_refused()
    {
        VersionFolders folders("same_choice");
        auto browser = browser_with(folders, 2);
        expect_choice(
            [](VersionBrowser &b) {
                // The first drop-down stays at its default 0, so both now name the newest version.
                b.second_combo->setCurrentIndex(0);
                return int(QDialog::Accepted);
            },
            *browser, nullptr);
        // Queued after the answer to the selection, because the answers are used in the order of
        // opening and the warning follows the accepted choice.
        script().expect_message();
        browser->compare_versions();
        QCOMPARE(script().boxes().size(), 1);
        QCOMPARE(script().boxes()[0].kind, MessageKind::Warning);
        QCOMPARE(script().boxes()[0].text, QString("Please select two different versions"));
    }

    void cancelled_choice_does_nothing()
    {
        VersionFolders folders("cancelled_choice");
        auto browser = browser_with(folders, 2);
        expect_choice([](VersionBrowser &) { return int(QDialog::Rejected); }, *browser, nullptr);
        browser->compare_versions();
        QCOMPARE(script().boxes().size(), 0);
    }

    // Each press builds a new selection from the defaults.
    void a_new_press_starts_from_the_defaults()
    {
        VersionFolders folders("second_press");
        auto browser = browser_with(folders, 3);
        expect_choice(
            [](VersionBrowser &b) {
                // Moved away from its default before cancelling, so that a value carried over to
                // the next press would show as 2 instead of 1.
                b.second_combo->setCurrentIndex(2);
                return int(QDialog::Rejected);
            },
            *browser, nullptr);
        browser->compare_versions();
        QDialog *first = browser->version_selection_dialog;
        expect_choice([](VersionBrowser &) { return int(QDialog::Rejected); }, *browser, nullptr);
        browser->compare_versions();
        QVERIFY(browser->version_selection_dialog != first);
        QCOMPARE(browser->second_combo->currentIndex(), 1);
    }
};

WC_TEST_MAIN(TestVersionChoice)
#include "test_version_choice.moc"
