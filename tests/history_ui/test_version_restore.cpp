// Restore of a version: the confirmation, the .bak copy of the current file, the
// copy with its times and permission bits, and the failures that must leave the
// current file whole.
#include "history/ui/version_browser.h"
#include "i18n/translations.h"
#include "layout_text.h"
#include "version_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Drives VersionBrowser::restore_version() against real files and checks what is left on disk
// afterwards. Each case builds a RestoreCase, opens a browser on its file and queues the answers
// for the confirmation and the message box before the call, because both are answered from the
// DialogScript while the call runs. The file, its .bak and the recorded boxes are then read back.
// init() empties the script and cleanup() fails a case whose queued answers were not all used.
const qint64 CURRENT_TIME = 1700000000;
// The two times lie 100000000 seconds apart and are whole seconds, which is the precision
// mtime_of() compares in, so a file's time shows whether it came from the current file or from a
// version.
const qint64 VERSION_TIME = 1600000000;

// A file whose version in 20250101_000000 ("older") and 20250202_000000 ("newer")
// differ from it in content, time and permission bits.
struct RestoreCase {
    VersionFolders folders;
    QString file;
    QString bak;

    explicit RestoreCase(const QString &name, const QString &relative = "docs/report.docx") : folders(name)
    {
        file = folders.source_file(relative);
        bak = file + ".bak";
        write_file(file, "current");
        // Set after the write, since writing would move the time to now.
        set_mtime(file, QDateTime::fromSecsSinceEpoch(CURRENT_TIME));
        // Only the version copies get ReadOther, so that one bit tells whose permissions a file
        // carries after a restore.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        for (const QString &folder : QStringList{"20250101_000000", "20250202_000000"}) {
            const QString copy = folders.add_copy(folder, relative, folder.startsWith("202501") ? "older" : "newer");
            set_mtime(copy, QDateTime::fromSecsSinceEpoch(VERSION_TIME));
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
};

}  // namespace

class TestVersionRestore : public QObject {
    Q_OBJECT

    DialogScript &script() { return DialogScript::current(); }

    // Restores row of browser, confirming; the browser is left open or accepted.
    void confirm_restore(VersionBrowser &browser, int row, QMessageBox::StandardButton box_answer = QMessageBox::Ok)
    {
        // Row 0 is the newest version, so 0 restores "newer" and 1 restores "older".
        browser.version_list->setCurrentRow(row);
        // Dialogs and message boxes are queued apart: both must be used, but their order against
        // each other is not checked.
        script().expect_dialog([](QDialog *) { return int(QDialog::Accepted); });
        script().expect_message(box_answer);
        browser.restore_version();
    }

private slots:
    void init()
    {
        // A case that failed halfway may have left answers or recorded boxes, which would
        // otherwise be used up or counted by the next one.
        script().clear();
        Language.set("EN");
    }
    // An answer left over means that a dialog or box the case expected was not opened.
    void cleanup() { QCOMPARE(script().pending(), 0); }

    void restore_keeps_the_current_file_as_bak()
    {
        RestoreCase restore("restore");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        QDialog *confirmation = nullptr;
        browser.version_list->setCurrentRow(1);
        // The handler keeps the pointer for the checks after restore_version() has returned, so
        // the dialog has to outlive its exec() call.
        script().expect_dialog([&](QDialog *dialog) {
            confirmation = dialog;
            return int(QDialog::Accepted);
        });
        script().expect_message();
        browser.restore_version();

        QCOMPARE(confirmation, browser.confirm_dialog);
        QCOMPARE(confirmation->parentWidget(), &browser);
        QCOMPARE(confirmation->windowTitle(), QString("Confirm Restore"));
        QVERIFY(confirmation->isModal());
        QCOMPARE(confirmation->geometry(), QRect(300, 150, 400, 120));
        QCOMPARE(layout_text(confirmation->layout(),
                             {{browser.message_label, "question"}, {browser.yes_btn, "yes"}, {browser.no_btn, "no"}}),
                 QString("V[question H[yes no]]"));
        QCOMPARE(browser.message_label->text(), QString("Restore this version over report.docx?"));
        QCOMPARE(browser.message_label->textFormat(), Qt::PlainText);
        QVERIFY(browser.message_label->wordWrap());
        QCOMPARE(browser.yes_btn->text(), QString("Yes"));
        QCOMPARE(browser.no_btn->text(), QString("No"));
        QCOMPARE(read_file(restore.file), QByteArray("older"));
        QCOMPARE(mtime_of(restore.file), VERSION_TIME);
        // The restored file takes the version's bits, while the .bak checked below keeps the
        // owner-only bits of the file it was copied from.
        QVERIFY(QFile::permissions(restore.file) & QFile::ReadOther);
        QCOMPARE(read_file(restore.bak), QByteArray("current"));
        QCOMPARE(mtime_of(restore.bak), CURRENT_TIME);
        QVERIFY(!(QFile::permissions(restore.bak) & QFile::ReadOther));

        QCOMPARE(script().boxes().size(), 1);
        const DialogScript::Box &box = script().boxes().first();
        QCOMPARE(box.kind, MessageKind::Information);
        QCOMPARE(box.parent.data(), &browser);
        QCOMPARE(box.title, QString("Success"));
        QCOMPARE(box.text, "File restored successfully\n(Original saved as " + restore.bak + ")");
        QCOMPARE(browser.result(), int(QDialog::Accepted));
    }

    // The second restore's .bak holds the file as it stood before it: the first restored version.
    void second_restore_replaces_the_bak()
    {
        RestoreCase restore("second_restore");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        confirm_restore(browser, 1);
        // After the first call the file is "older" and the .bak "current"; this one turns them
        // into "newer" and "older", so just one earlier state is kept and "current" is gone from
        // both.
        confirm_restore(browser, 0);
        QCOMPARE(read_file(restore.file), QByteArray("newer"));
        QCOMPARE(read_file(restore.bak), QByteArray("older"));
        QCOMPARE(mtime_of(restore.bak), VERSION_TIME);
    }

    void declined_or_without_a_row_nothing_changes()
    {
        RestoreCase restore("declined");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        QDialog *first_confirmation = nullptr;
        script().expect_dialog([&](QDialog *dialog) {
            first_confirmation = dialog;
            return int(QDialog::Rejected);
        });
        // No row is set beforehand: the queued dialog is used only if the browser has selected a
        // version itself on opening.
        browser.restore_version();
        browser.version_list->setCurrentRow(-1);
        browser.restore_version();  // no row: no dialog at all

        QVERIFY(first_confirmation);
        // The scripted exec() skips the buttons, so they are clicked here to show that they set
        // the dialog's result; the files must stay unchanged by that.
        browser.yes_btn->click();
        QCOMPARE(first_confirmation->result(), int(QDialog::Accepted));
        browser.no_btn->click();
        QCOMPARE(first_confirmation->result(), int(QDialog::Rejected));
        QCOMPARE(read_file(restore.file), QByteArray("current"));
        QVERIFY(!QFile::exists(restore.bak));
        QCOMPARE(script().boxes().size(), 0);

        VersionFolders empty("declined_empty");
        write_file(empty.source_file("a.txt"), "now");
        VersionBrowser no_versions(empty.source_file("a.txt"), empty.backup, empty.source);
        no_versions.restore_version();
        QVERIFY(!no_versions.confirm_dialog);
    }

    // The file is gone: no .bak copy to name, so the box does not claim one.
    void restore_of_a_deleted_file()
    {
        RestoreCase restore("deleted_file");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        QVERIFY(QFile::remove(restore.file));
        confirm_restore(browser, 0);
        QCOMPARE(read_file(restore.file), QByteArray("newer"));
        QVERIFY(!QFile::exists(restore.bak));
        QCOMPARE(script().boxes().first().kind, MessageKind::Information);
        QCOMPARE(script().boxes().first().text, QString("File restored successfully"));
        QCOMPARE(browser.result(), int(QDialog::Accepted));
    }

    // A link at the .bak name is replaced, never written through: the file it names may lie
    // anywhere. A link at the file's own name still leads to the file that is restored.
    void links_at_the_bak_and_at_the_file()
    {
        RestoreCase restore("links");
        const QString outside = restore.folders.backup + "/../outside.txt";
        write_file(outside, "keep me");
        QVERIFY(QFile::link(outside, restore.bak));
        const QString real = QFileInfo(restore.file).path() + "/real.docx";
        QVERIFY(QFile::rename(restore.file, real));
        QVERIFY(QFile::link(real, restore.file));
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        confirm_restore(browser, 1);

        // Had the .bak copy been written through the link, this file would now hold "current".
        QCOMPARE(read_file(outside), QByteArray("keep me"));
        QVERIFY(!QFileInfo(restore.bak).isSymLink());
        QCOMPARE(read_file(restore.bak), QByteArray("current"));
        QVERIFY(QFileInfo(restore.file).isSymLink());
        // The link still stands and the content changed behind it: replacing the link itself would
        // have left real.docx at "current".
        QCOMPARE(read_file(real), QByteArray("older"));
        QCOMPARE(script().boxes().first().kind, MessageKind::Information);
    }

    void failures_leave_the_current_file_whole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("bak_expected");  // the .bak content after the failure, "" for none
        QTest::newRow("a folder where the .bak copy goes") << "bak folder"
                                                           << "";
        QTest::newRow("a folder where the restored file goes") << "file folder"
                                                               << "";
        // The one row that expects a .bak: the copy of the current file is made before the missing
        // version copy stops the restore.
        QTest::newRow("version copy removed since listing") << "version gone"
                                                            << "current";
        QTest::newRow("the file's folder is gone") << "folder gone"
                                                   << "";
    }
    void failures_leave_the_current_file_whole()
    {
        QFETCH(QString, kind);
        QFETCH(QString, bak_expected);
        RestoreCase restore("failure");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        QByteArray file_expected = "current";
        if (kind == "bak folder") {
            // The folder inside makes this one non-empty, so removing it as an empty folder cannot
            // clear the way for the copy.
            QVERIFY(QDir().mkpath(restore.bak + "/inside"));
        } else if (kind == "file folder") {
            QVERIFY(QFile::remove(restore.file));
            QVERIFY(QDir().mkpath(restore.file + "/inside"));
            // "<unreadable>" is what read_file() has to yield for a path it cannot read as a file,
            // here a folder.
            file_expected = "<unreadable>";
        } else if (kind == "version gone") {
            QVERIFY(QFile::remove(browser.versions[0].path));
        } else {
            QVERIFY(QDir(QFileInfo(restore.file).path()).removeRecursively());
            file_expected = "<unreadable>";
        }

        confirm_restore(browser, 0);
        QCOMPARE(read_file(restore.file), file_expected);
        if (file_expected == "current")
            QCOMPARE(mtime_of(restore.file), CURRENT_TIME);
        // isFile() rather than exists(), because in the "bak folder" case a folder still stands at
        // this name.
        if (bak_expected.isEmpty())
            QVERIFY(!QFileInfo(restore.bak).isFile());
        else
            QCOMPARE(read_file(restore.bak), bak_expected.toUtf8());

        QCOMPARE(script().boxes().size(), 1);
        const DialogScript::Box &box = script().boxes().first();
        QCOMPARE(box.kind, MessageKind::Critical);
        QCOMPARE(box.title, QString("Error"));
        // The prefix has 19 characters, so a size over 20 asks for at least two characters of
        // reason after it.
        QVERIFY2(box.text.startsWith("Failed to restore: ") && box.text.size() > 20, qPrintable(box.text));
        QCOMPARE(box.parent.data(), &browser);
        QCOMPARE(browser.result(), int(QDialog::Rejected));  // still open for another try
        // No temporary file is left beside the target.
        const QStringList beside = QDir(QFileInfo(restore.file).path()).entryList(QDir::Files | QDir::Hidden);
        // Folders are not listed, so the blocking folders pass; when the whole folder is gone the
        // list is empty and nothing is checked.
        for (const QString &name : beside)
            QVERIFY2(name == "report.docx" || name == "report.docx.bak", qPrintable(name));
    }
};

WC_TEST_MAIN(TestVersionRestore)
#include "test_version_restore.moc"
