// Opening the versions of a file from a Recent Changes line or a file browser row:
// which file is opened, and the boxes for a missing file and for a failure.
#include "history/ui/version_browser.h"
#include "history/ui/version_browser_opening.h"
#include "i18n/translations.h"
#include "version_fixture.h"

#include <QWidget>

namespace {

// The start of a Recent Changes line. Its colons have digits after them, not a blank, so none of
// them can be mistaken for the separator between label and path.
const QString TIME = "[2025-07-23 14:15:02] ";

}  // namespace

// The tests call the two opening functions as the window would and watch the result through
// DialogScript. A browser that opens is noted in opened_ by expect_browser(), while a message box
// is kept in script().boxes(). An expectation has to be set before the call, because the dialog is
// answered during it.
class TestVersionBrowserOpening : public QObject {
    Q_OBJECT

    DialogScript &script() { return DialogScript::current(); }
    // The parent handed to each call. Boxes must belong to it, whereas the browser must have no
    // parent.
    QWidget window;

    // Expects the version browser and notes in opened_ the file it was made for.
    void expect_browser()
    {
        // Emptied first, so a call that opens nothing cannot pass on the file of an earlier one.
        opened_.clear();
        script().expect_dialog([this](QDialog *dialog) {
            // The handler runs while the dialog is open. Any other kind of dialog leaves opened_
            // empty, and a browser with a parent adds a suffix to the path; either way the
            // comparison with the plain path fails.
            if (auto *browser = qobject_cast<VersionBrowser *>(dialog))
                opened_ = browser->file_path + (browser->parentWidget() ? " (with a parent)" : "");
            return int(QDialog::Rejected);
        });
    }
    QString opened_;

private slots:
    // Data rows set their own language, so English is put back before each of them.
    void init()
    {
        script().clear();
        Language.set("EN");
    }
    void cleanup() { QCOMPARE(script().pending(), 0); }

    void a_line_opens_the_file_it_names_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");  // "" for the backed_up text of that language
        QTest::addColumn<QString>("name");
        QTest::newRow("change line") << "EN"
                                     << "Modified: "
                                     << "notes.txt";
        QTest::newRow("backed up") << "EN"
                                   << ""
                                   << "notes.txt";
        QTest::newRow("backed up, no-break space before the colon") << "FR"
                                                                    << ""
                                                                    << "notes.txt";
        QTest::newRow("backed up, full-width colon") << "CN"
                                                     << ""
                                                     << "notes.txt";
        // The line is to be cut at its first separator: cutting "Created: .../sub/a: b.txt" at the
        // last one would leave just "b.txt".
        QTest::newRow("a path holding a colon and blank") << "EN"
                                                          << "Created: "
                                                          << "a: b.txt";
        // Here the full-width colon of the label comes first and the colon with a blank belongs to
        // the path. Looking for the ASCII form first would cut the file name in two.
        QTest::newRow("full-width colon, a path holding a colon and blank") << "CN"
                                                                            << ""
                                                                            << "a: b.txt";
        // The reverse case: an ASCII label ahead of a full-width colon in the name. Together with
        // the row above it shows that the earliest separator counts, whichever form it has and
        // whatever the language is.
        QTest::newRow("a path holding a full-width colon") << "CN"
                                                           << "Modified: " << QString("a\uFF1Ab.txt");
        // The right-to-left texts hold the path as an isolate, which is not part of it.
        QTest::newRow("backed up, Arabic") << "AR"
                                           << ""
                                           << "notes.txt";
        QTest::newRow("backed up, Hebrew, a path holding a colon and blank") << "IW"
                                                                             << ""
                                                                             << "a: b.txt";
    }
    void a_line_opens_the_file_it_names()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QFETCH(QString, name);
        VersionFolders folders("line");
        const QString file = folders.source_file("sub/" + name);
        write_file(file, "now");
        Language.set(language);
        // Built after Language.set(), so an empty label gives the wording of the row's language,
        // with that language's colon. The file exists, as a missing one would lead to the warning
        // box instead.
        const QString line = TIME + (label.isEmpty() ? translate("backed_up", {file}) : label + file);

        expect_browser();
        show_version_history_of_line(&window, line, folders.source, folders.backup);
        QCOMPARE(opened_, file);
        QCOMPARE(script().boxes().size(), 0);
    }

    void unset_folders_do_nothing()
    {
        VersionFolders folders("unset");
        write_file(folders.source_file("a.txt"), "now");
        const QString line = TIME + "Modified: " + folders.source_file("a.txt");
        // The line is valid and its file exists, so the empty folder is what stops each call.
        // First the source is missing, then the backup, then the source for a row.
        show_version_history_of_line(&window, line, QString(), folders.backup);
        show_version_history_of_line(&window, line, folders.source, QString());
        show_version_history_of_row(&window, "a.txt", QString(), QString(), folders.backup);
        QCOMPARE(script().boxes().size(), 0);
    }

    void missing_file_and_failures_give_their_boxes_data()
    {
        QTest::addColumn<QString>("text");  // "%1" stands for the source folder
        QTest::addColumn<bool>("backup_is_a_file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("box_text");  // its start
        QTest::newRow("deleted file") << TIME + "Deleted: %1/gone.txt" << false << int(MessageKind::Warning)
                                      << "The selected file no longer exists";
        // Without a separator there is no path to look for, so this ends as a failure (Critical)
        // and not as a missing file (Warning).
        QTest::newRow("no separator") << "[2025-07-23 14:15:02] nothing" << false << int(MessageKind::Critical)
                                      << "Failed to show file history: ";
        // The file is there, but the browser's constructor throws when its backup folder is a
        // file. The opening function has to catch that and turn it into a box.
        QTest::newRow("backup folder is a file")
            << TIME + "Modified: %1/a.txt" << true << int(MessageKind::Critical) << "Failed to show file history: ";
    }
    void missing_file_and_failures_give_their_boxes()
    {
        QFETCH(QString, text);
        QFETCH(bool, backup_is_a_file);
        QFETCH(int, kind);
        QFETCH(QString, box_text);
        VersionFolders folders("boxes");
        write_file(folders.source_file("a.txt"), "now");
        QString backup = folders.backup;
        if (backup_is_a_file) {
            backup += "/file";
            write_file(backup, "x");
        }
        script().expect_message();
        // arg() puts the source folder in place of "%1"; the row without a "%1" keeps its text.
        show_version_history_of_line(&window, text.arg(folders.source), folders.source, backup);
        QCOMPARE(script().boxes().size(), 1);
        const DialogScript::Box &box = script().boxes().first();
        QCOMPARE(int(box.kind), kind);
        QCOMPARE(box.title, kind == int(MessageKind::Warning) ? QString("Warning") : QString("Error"));
        QVERIFY2(box.text.startsWith(box_text), qPrintable(box.text));
        // A failure box must go on after the fixed start and give a reason. The warning has none
        // to give, so its text may end there.
        QVERIFY(box.text.size() > box_text.size() || kind == int(MessageKind::Warning));
        QCOMPARE(box.parent.data(), &window);
    }

    void a_row_opens_its_entry_or_the_name_under_the_source()
    {
        VersionFolders folders("row");
        write_file(folders.source_file("docs/a.txt"), "now");
        write_file(folders.root_file("elsewhere.txt"), "now");

        expect_browser();
        show_version_history_of_row(&window, "docs/a.txt", QString(), folders.source, folders.backup);
        QCOMPARE(opened_, folders.source_file("docs/a.txt"));

        expect_browser();
        // The row's own path wins over its text: docs/a.txt exists under the source as well, yet
        // the file outside the source is opened. The call above has an empty path and falls back
        // to the text under the source folder.
        show_version_history_of_row(&window, "docs/a.txt", folders.root_file("elsewhere.txt"), folders.source,
                                    folders.backup);
        QCOMPARE(opened_, folders.root_file("elsewhere.txt"));

        // The info row has no path, and nothing lies under its text.
        script().expect_message();
        show_version_history_of_row(&window, "... and 3 more files", QString(), folders.source, folders.backup);
        QCOMPARE(script().boxes().size(), 1);
        QCOMPARE(script().boxes()[0].text, QString("The selected file no longer exists"));
    }
};

// As the class sits in a source file, the moc output has to be included after it.
WC_TEST_MAIN(TestVersionBrowserOpening)
#include "test_version_browser_opening.moc"
