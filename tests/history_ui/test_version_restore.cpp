// Restore of a version: the confirmation, the .bak that keeps the current file (and
// what is written to it until the version takes its name), the copy with its times
// and permission bits, and the failures that must leave the current file whole.
#include "base/file_copy.h"
#include "history/ui/version_browser.h"
#include "i18n/translations.h"
#include "layout_text.h"
#include "version_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

struct stat stat_of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_ino = 0;
    return info;
}

// The names beside file other than itself and its .bak: a temporary one left over.
QStringList left_beside(const QString &file)
{
    const QFileInfo info(file);
    QStringList names = QDir(info.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(info.fileName());
    names.removeAll(info.fileName() + ".bak");
    return names;
}

// Appends the lines "0", "1", ... to a file, opening it by name for each, until stopped.
class LineWriter {
public:
    explicit LineWriter(const QString &path) : path_(QFile::encodeName(path)), thread_([this] { write(); }) {}
    ~LineWriter() { stop(); }
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    int written() const { return written_; }

private:
    void write()
    {
        while (!stopping_) {
            const int fd = ::open(path_.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd < 0)
                continue;  // tried again: a line is never skipped
            const QByteArray line = QByteArray::number(written_.load()) + '\n';
            const bool whole = ::write(fd, line.constData(), size_t(line.size())) == line.size();
            ::close(fd);
            if (whole)
                ++written_;
        }
    }
    QByteArray path_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> written_{0};
    std::thread thread_;
};

// Holds the copy of source at its first read, on whatever thread it runs, until
// released (at the latest when the gate goes). Changing: every read of it also
// appends to it, so the copy fails as changed while it was read.
class CopyGate {
public:
    explicit CopyGate(const QString &source, bool changing = false) : state_(std::make_shared<State>())
    {
        set_copy_read_hook([state = state_, source, changing](const QString &read) {
            if (read != source)
                return;
            // Bounded, so a copy on the GUI thread fails the test instead of holding it for good.
            if (!state->entered.exchange(true))
                state->release.tryAcquire(1, 30000);
            if (changing)
                append_file(source, " changed");
        });
    }
    ~CopyGate() { release(); }
    bool entered() const { return state_->entered; }
    void release() { state_->release.release(); }

private:
    struct State {
        std::atomic<bool> entered{false};
        QSemaphore release;
    };
    std::shared_ptr<State> state_;
};

}  // namespace

class TestVersionRestore : public QObject {
    Q_OBJECT

    DialogScript &script() { return DialogScript::current(); }

    // Presses Restore and waits for the end of the restore it starts.
    static void restore_and_wait(VersionBrowser &browser)
    {
        QSignalSpy finished(&browser, &VersionBrowser::restore_finished);
        browser.restore_version();
        QVERIFY(finished.size() == 1 || finished.wait(30000));
    }

    // Restores row of browser, confirming; the browser is left open or accepted.
    void confirm_restore(VersionBrowser &browser, int row, QMessageBox::StandardButton box_answer = QMessageBox::Ok)
    {
        browser.version_list->setCurrentRow(row);
        script().expect_dialog([](QDialog *) { return int(QDialog::Accepted); });
        script().expect_message(box_answer);
        restore_and_wait(browser);
    }

    // Confirms the restore of row 1 and returns once its copy of the version is held at gate.
    void start_held_restore(VersionBrowser &browser, const CopyGate &gate, bool box_expected = true)
    {
        browser.version_list->setCurrentRow(1);
        script().expect_dialog([](QDialog *) { return int(QDialog::Accepted); });
        if (box_expected)
            script().expect_message();
        browser.restore_version();
        QTRY_VERIFY_WITH_TIMEOUT(gate.entered(), 30000);
    }

private slots:
    void init()
    {
        script().clear();
        Language.set("EN");
    }
    void cleanup()
    {
        set_copy_read_hook({});
        QCOMPARE(script().pending(), 0);
    }

    void restore_keeps_the_current_file_as_bak()
    {
        RestoreCase restore("restore");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        QDialog *confirmation = nullptr;
        browser.version_list->setCurrentRow(1);
        script().expect_dialog([&](QDialog *dialog) {
            confirmation = dialog;
            return int(QDialog::Accepted);
        });
        script().expect_message();
        restore_and_wait(browser);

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

    // The .bak is the file as it stood, to the nanosecond of its times, however the
    // .bak name was taken before; a copy where no hard link can join the two names.
    void bak_keeps_the_file_as_it_stood_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("same_file");  // the .bak is another name of the file, not a copy
        QTest::newRow("nothing at the .bak name") << "" << true;
        QTest::newRow("a link at the .bak name") << "bak link" << true;
        QTest::newRow("the .bak a name of the file already") << "bak hard link" << true;
        QTest::newRow("the file on another file system") << "other file system" << false;
    }
    void bak_keeps_the_file_as_it_stood()
    {
        QFETCH(QString, kind);
        QFETCH(bool, same_file);
        RestoreCase restore("bak_kept");
        QString file = restore.file;
        const QString outside = restore.folders.root_file("outside.txt");
        std::optional<QTemporaryDir> elsewhere;  // a tmpfs, where the test's own folders lie on a disk
        if (kind == "bak link") {
            write_file(outside, "keep me");
            QVERIFY(QFile::link(outside, restore.bak));
        } else if (kind == "bak hard link") {
            // As a restore leaves it that failed after making its .bak.
            QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(restore.bak).constData()) == 0);
        } else if (kind == "other file system") {
            elsewhere.emplace("/dev/shm/wendlecove-test-XXXXXX");
            if (!elsewhere->isValid() || stat_of(elsewhere->path()).st_dev == stat_of(file).st_dev)
                QSKIP("no second file system for the file");
            file = elsewhere->filePath("report.docx");
            QVERIFY(QFile::rename(restore.file, file)
                    || (QFile::copy(restore.file, file) && QFile::remove(restore.file)));
            QVERIFY(QFile::link(file, restore.file));
        }
        // The access time after every change time, so reading the file leaves it alone (relatime).
        const struct timespec times[2] = {{4102444800, 123456789}, {CURRENT_TIME, 987654321}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
        const struct stat before = stat_of(file);

        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        confirm_restore(browser, 1);
        QCOMPARE(script().boxes().first().kind, MessageKind::Information);
        QCOMPARE(read_file(file), QByteArray("older"));
        QVERIFY(!QFileInfo(restore.bak).isSymLink());
        QCOMPARE(read_file(restore.bak), QByteArray("current"));
        const struct stat bak = stat_of(restore.bak);
        QCOMPARE(bak.st_ino == before.st_ino && bak.st_dev == before.st_dev, same_file);
        QCOMPARE(bak.st_mode & 07777, mode_t(0640));
        QCOMPARE(qint64(bak.st_mtim.tv_sec), CURRENT_TIME);
        QCOMPARE(long(bak.st_mtim.tv_nsec), 987654321L);
        QCOMPARE(qint64(bak.st_atim.tv_sec), qint64(4102444800));
        QCOMPARE(long(bak.st_atim.tv_nsec), 123456789L);
        if (kind == "bak link")
            QCOMPARE(read_file(outside), QByteArray("keep me"));
        QCOMPARE(left_beside(restore.file), QStringList());
    }

    // What lands in the file after the .bak is made and before the version takes the
    // file's name belongs to the file as it stood, so the .bak has it.
    void write_during_the_restore_is_in_the_bak()
    {
        RestoreCase restore("late_write");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        const QString version = browser.versions[1].path;
        set_copy_read_hook([&](const QString &source) {
            if (source == version)
                append_file(restore.file, " and a late line");
        });
        confirm_restore(browser, 1);
        QCOMPARE(read_file(restore.file), QByteArray("older"));
        QCOMPARE(read_file(restore.bak), QByteArray("current and a late line"));
    }

    // A program appends a line at a time while the user restores again and again: each
    // line is either in the file as it stood at some restore (that restore's .bak) or in
    // the file now, in the order written.
    void no_line_written_during_restores_is_lost()
    {
        RestoreCase restore("writer");
        for (const QString &folder : {QString("20250101_000000"), QString("20250202_000000")})
            restore.folders.add_copy(folder, "docs/report.docx", "version of " + folder.toUtf8() + "\n");
        write_file(restore.file, "current\n");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        QStringList kept;  // each restore's .bak, kept under a name of its own
        LineWriter writer(restore.file);
        for (int restores = 0; restores < 7; ++restores) {
            const int before = writer.written();
            QVERIFY(QTest::qWaitFor([&] { return writer.written() >= before + 3; }, 30000));
            confirm_restore(browser, restores % 2);
            QCOMPARE(script().boxes().last().kind, MessageKind::Information);
            kept << restore.folders.root_file("bak" + QString::number(restores));
            QVERIFY(::link(QFile::encodeName(restore.bak).constData(), QFile::encodeName(kept.last()).constData())
                    == 0);
        }
        const int before_end = writer.written();
        QVERIFY(QTest::qWaitFor([&] { return writer.written() >= before_end + 3; }, 30000));
        writer.stop();

        QList<QByteArray> lines;
        for (const QString &path : kept + QStringList{restore.file}) {
            const QList<QByteArray> content = read_file(path).split('\n');
            QVERIFY(content.size() >= 2);
            QVERIFY2(content.first() == "current" || content.first().startsWith("version of "), content.first());
            QCOMPARE(content.last(), QByteArray());  // only whole lines
            lines += content.mid(1, content.size() - 2);
        }
        QCOMPARE(lines.size(), writer.written());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines[i], QByteArray::number(i));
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
        QTest::newRow("version copy removed since listing") << "version gone"
                                                            << "current";
        QTest::newRow("the file's folder is gone") << "folder gone"
                                                   << "";
        // The version would take the only name the file has left.
        QTest::newRow("the file's name a link to its .bak") << "link to bak"
                                                            << "current";
        QTest::newRow("the file's name a link to its .bak, a link to the file") << "link to bak link"
                                                                                << "current";
    }
    void failures_leave_the_current_file_whole()
    {
        QFETCH(QString, kind);
        QFETCH(QString, bak_expected);
        RestoreCase restore("failure");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        QByteArray file_expected = "current";
        if (kind == "bak folder") {
            QVERIFY(QDir().mkpath(restore.bak + "/inside"));
        } else if (kind == "file folder") {
            QVERIFY(QFile::remove(restore.file));
            QVERIFY(QDir().mkpath(restore.file + "/inside"));
            file_expected = "<unreadable>";
        } else if (kind == "version gone") {
            QVERIFY(QFile::remove(browser.versions[0].path));
        } else if (kind.startsWith("link to bak")) {
            const QString real = kind == "link to bak" ? restore.bak : restore.folders.root_file("real.docx");
            QVERIFY(QFile::rename(restore.file, real));
            if (real != restore.bak)
                QVERIFY(QFile::link(real, restore.bak));
            QVERIFY(QFile::link("report.docx.bak", restore.file));
        } else {
            QVERIFY(QDir(QFileInfo(restore.file).path()).removeRecursively());
            file_expected = "<unreadable>";
        }

        confirm_restore(browser, 0);
        QCOMPARE(read_file(restore.file), file_expected);
        if (file_expected == "current")
            QCOMPARE(mtime_of(restore.file), CURRENT_TIME);
        if (bak_expected.isEmpty())
            QVERIFY(!QFileInfo(restore.bak).isFile());
        else
            QCOMPARE(read_file(restore.bak), bak_expected.toUtf8());

        QCOMPARE(script().boxes().size(), 1);
        const DialogScript::Box &box = script().boxes().first();
        QCOMPARE(box.kind, MessageKind::Critical);
        QCOMPARE(box.title, QString("Error"));
        QVERIFY2(box.text.startsWith("Failed to restore: ") && box.text.size() > 20, qPrintable(box.text));
        QCOMPARE(box.parent.data(), &browser);
        QCOMPARE(browser.result(), int(QDialog::Rejected));  // still open for another try
        // No temporary file is left beside the target.
        const QStringList beside = QDir(QFileInfo(restore.file).path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : beside)
            QVERIFY2(name == "report.docx" || name == "report.docx.bak", qPrintable(name));
    }

    // The copy runs off the GUI thread: held at its read, the window still answers, and
    // a second Restore or a Compare is not taken meanwhile; the box comes once it ends.
    void the_window_answers_while_the_version_is_copied()
    {
        RestoreCase restore("answers", "notes.txt");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        browser.show();
        CopyGate gate(browser.versions[1].path);
        QSignalSpy finished(&browser, &VersionBrowser::restore_finished);
        start_held_restore(browser, gate);
        bool answered = false;
        QTimer::singleShot(0, &browser, [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
        QVERIFY(browser.restore_running());
        QVERIFY(!browser.restore_button->isEnabled());
        QVERIFY(!browser.compare_button->isEnabled());
        browser.restore_version();  // neither asks: the script holds no dialog for them
        browser.compare_versions();
        QCOMPARE(script().pending(), 1);  // the restore's box, still to come
        QCOMPARE(script().boxes().size(), 0);
        QCOMPARE(read_file(restore.file), QByteArray("current"));
        // The preview follows another selection; the restore keeps the confirmed version.
        browser.version_list->setCurrentRow(0);
        QCOMPARE(shown_preview(browser), QString("newer"));
        QCOMPARE(finished.size(), 0);

        gate.release();
        QVERIFY(finished.wait(30000));
        QCOMPARE(script().boxes().size(), 1);
        QCOMPARE(script().boxes().first().kind, MessageKind::Information);
        QCOMPARE(read_file(restore.file), QByteArray("older"));
        QCOMPARE(read_file(restore.bak), QByteArray("current"));
        QCOMPARE(browser.result(), int(QDialog::Accepted));
        QVERIFY(!browser.restore_running());
        QVERIFY(browser.restore_button->isEnabled());
        QVERIFY(browser.compare_button->isEnabled());
    }

    // Close, Escape and the window's close button during a restore wait for its box:
    // a success closes the dialog as ever, a failure closes it once its box is seen.
    void a_close_during_the_restore_waits_for_its_box_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("the restore succeeds") << false;
        QTest::newRow("the restore fails") << true;
    }
    void a_close_during_the_restore_waits_for_its_box()
    {
        QFETCH(bool, fails);
        RestoreCase restore("close_during");
        VersionBrowser browser(restore.file, restore.folders.backup, restore.folders.source);
        browser.show();
        CopyGate gate(browser.versions[1].path, fails);
        QSignalSpy finished(&browser, &VersionBrowser::restore_finished);
        start_held_restore(browser, gate);

        browser.close_btn->click();
        QTest::keyClick(&browser, Qt::Key_Escape);
        QVERIFY(!browser.close());
        QCoreApplication::processEvents();
        QVERIFY(browser.isVisible());
        QVERIFY(browser.restore_running());
        QCOMPARE(script().boxes().size(), 0);

        gate.release();
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(script().boxes().size(), 1);
        const DialogScript::Box &box = script().boxes().first();
        QCOMPARE(box.kind, fails ? MessageKind::Critical : MessageKind::Information);
        QCOMPARE(box.parent.data(), &browser);
        if (fails)
            QVERIFY2(box.text.startsWith("Failed to restore: ") && box.text.contains("changed while"),
                     qPrintable(box.text));
        QVERIFY(!browser.isVisible());
        QCOMPARE(browser.result(), int(fails ? QDialog::Rejected : QDialog::Accepted));
        QCOMPARE(read_file(restore.file), fails ? QByteArray("current") : QByteArray("older"));
        QCOMPARE(read_file(restore.bak), QByteArray("current"));
        QCOMPARE(left_beside(restore.file), QStringList());
    }

    // A browser destroyed while its restore copies waits for the copy: nothing the thread
    // uses goes before it, and the file is restored whole (no dialog is left to show its box).
    void destroyed_during_the_restore_waits_for_the_copy()
    {
        RestoreCase restore("destroyed_during");
        auto browser = std::make_unique<VersionBrowser>(restore.file, restore.folders.backup, restore.folders.source);
        CopyGate gate(browser->versions[1].path);
        start_held_restore(*browser, gate, false);
        gate.release();
        browser.reset();
        QCoreApplication::processEvents();
        QCOMPARE(script().boxes().size(), 0);
        QCOMPARE(read_file(restore.file), QByteArray("older"));
        QCOMPARE(read_file(restore.bak), QByteArray("current"));
        QCOMPARE(left_beside(restore.file), QStringList());
    }
};

WC_TEST_MAIN(TestVersionRestore)
#include "test_version_restore.moc"
