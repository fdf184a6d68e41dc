// A new worker copies every file whose current state the backup folder holds no copy
// of, at once; what a replaced worker still owed passes to the next one; the close and
// Reset never copy, and what they interrupt is found again by the next start.
#include "app/main_window.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "backup_window_fixture.h"
#include "base/file_copy.h"
#include "support/test_environment.h"
#include "window_test_helpers.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QSemaphore>

#include <atomic>

namespace {

const QString EARLIER_RUN = "20250101_000000";
const QString LATER_RUN = "20250102_000000";

// Rewrites path with a time clearly after anything recorded so far, so the change
// is seen whatever the file system's time resolution.
void write_newer(const QString &path, const QByteArray &content)
{
    write_file(path, content);
    set_mtime(path, QDateTime::currentDateTime().addSecs(60));
}

bool holds_copy(const QString &backup, const QString &name, const QByteArray &content)
{
    for (const QString &folder : folders_holding(backup, name))
        if (read_file(folder + "/" + name) == content)
            return true;
    return false;
}

void write_quiet_store(const QString &source, const QString &backup, const QString &extra = {})
{
    write_folders_store(source, backup,
                        "last_monitored_folder=" + source + "\nauto_start_monitor=false\nnotify_on_change=false\n"
                            + extra);
}

// A source folder holding a.txt and a backup folder whose earlier run holds its copy.
struct BackedUp {
    QString source;
    QString backup;
};

BackedUp backed_up_folders(const QString &name)
{
    TestEnvironment &environment = TestEnvironment::current();
    const BackedUp folders{environment.make_folder(name + "_source"), environment.make_folder(name + "_backup")};
    write_file(folders.source + "/a.txt", "a");
    keep_copy(folders.backup, EARLIER_RUN, folders.source, "a.txt");
    return folders;
}

// Counts the copies the window's worker reports from the GUI thread: there must be none.
class GuiThreadCopies {
public:
    void watch(BackupWorker *worker)
    {
        QObject::connect(
            worker, &BackupWorker::backed_up, worker,
            [this] {
                if (QThread::currentThread() == qApp->thread())
                    ++count;
            },
            Qt::DirectConnection);
    }
    std::atomic<int> count{0};
};

// Waits until the worker has compared the files with the backup folder (every named
// file has a recorded time) and no run came of it.
void verify_settled_without_run(const MainWindow &window, const QString &source, const QStringList &names)
{
    for (const QString &name : names)
        QTRY_VERIFY_WITH_TIMEOUT(window.backup_worker->recorded_mod_time(source + "/" + name), THREAD_WAIT_MS);
    QVERIFY(!window.status_bar->toPlainText().contains("Performing"));
}

}  // namespace

class TestWindowWorker : public QObject {
    Q_OBJECT

private slots:
    void init() { DialogScript::current().clear(); }

    void start_copies_what_has_no_copy_of_its_state_data()
    {
        QTest::addColumn<QStringList>("kept");      // copies in an earlier run
        QTest::addColumn<QStringList>("edited");    // changed while the program was closed
        QTest::addColumn<QStringList>("outdated");  // a later run holds another state of these
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("never copied") << QStringList{} << QStringList{} << QStringList{}
                                      << QStringList{"a.txt", "b.txt"};
        QTest::newRow("edited while closed")
            << QStringList{"a.txt", "b.txt"} << QStringList{"a.txt"} << QStringList{} << QStringList{"a.txt"};
        // A kill during a run: only some copies were made.
        QTest::newRow("created after a kill")
            << QStringList{"a.txt"} << QStringList{} << QStringList{} << QStringList{"b.txt"};
        // The newest copy is the one that counts.
        QTest::newRow("newest copy of another state")
            << QStringList{"a.txt", "b.txt"} << QStringList{} << QStringList{"b.txt"} << QStringList{"b.txt"};
        QTest::newRow("all copied") << QStringList{"a.txt", "b.txt"} << QStringList{} << QStringList{} << QStringList{};
    }

    void start_copies_what_has_no_copy_of_its_state()
    {
        QFETCH(QStringList, kept);
        QFETCH(QStringList, edited);
        QFETCH(QStringList, outdated);
        QFETCH(QStringList, copied);
        TestEnvironment &environment = TestEnvironment::current();
        const QString source = environment.make_folder("state_source");
        const QString backup = environment.make_folder("state_backup");
        QDir().mkpath(source + "/sub");
        write_file(source + "/a.txt", "a");
        write_file(source + "/sub/b.txt", "b");
        const auto relative = [](const QString &name) { return name == "b.txt" ? "sub/" + name : name; };
        for (const QString &name : kept)
            keep_copy(backup, EARLIER_RUN, source, relative(name));
        for (const QString &name : outdated) {
            const QString copy = backup + "/" + LATER_RUN + "/" + relative(name);
            QDir().mkpath(QFileInfo(copy).path());
            write_file(copy, "an older state");
        }
        for (const QString &name : edited)
            write_newer(source + "/" + relative(name), "edited");
        // The same folder as last time, so no full backup is due; nothing changes after the start.
        write_folders_store(source, backup, "last_monitored_folder=" + source + "\nnotify_on_change=false\n");
        MainWindow window;
        QVERIFY(window.backup_worker && window.backup_worker->isRunning());

        if (copied.isEmpty()) {
            verify_settled_without_run(window, source, {"a.txt", "sub/b.txt"});
            QCOMPARE(list_timestamp_folders(backup), QStringList{backup + "/" + EARLIER_RUN});
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(status_lines(window.status_bar).filter("Backup completed successfully").size() == 1,
                                 THREAD_WAIT_MS);
        QVERIFY(window.status_bar->toPlainText().contains("Performing incremental backup to "));
        const QString run = list_timestamp_folders(backup).last();
        QVERIFY(run != backup + "/" + EARLIER_RUN && run != backup + "/" + LATER_RUN);
        for (const QString &name : {QString("a.txt"), QString("b.txt")}) {
            const QString copy = run + "/" + relative(name);
            QCOMPARE(QFileInfo::exists(copy), copied.contains(name));
            if (copied.contains(name))
                QCOMPARE(read_file(copy), read_file(source + "/" + relative(name)));
        }
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    // A folder not monitored before gets its full backup at once, without waiting for a change.
    void changed_source_folder_gets_its_full_backup_at_once()
    {
        const auto [source, backup] = backed_up_folders("full");
        write_folders_store(source, backup, "last_monitored_folder=/data/old\nnotify_on_change=false\n");
        MainWindow window;
        QTRY_VERIFY_WITH_TIMEOUT(folders_holding(backup, "a.txt").size() == 2, THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(window.status_bar->toPlainText().contains("Performing full backup to "),
                                 THREAD_WAIT_MS);
    }

    void full_backup_stores_its_folder_at_once_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("completed") << false;
        QTest::newRow("failed") << true;
    }

    // The program is killed after the full backup, so no close stores the folder: only a
    // full backup that completed spares the next start another one.
    void full_backup_stores_its_folder_at_once()
    {
        QFETCH(bool, fails);
        TestEnvironment &environment = TestEnvironment::current();
        const QString source = environment.make_folder("stored_source");
        write_file(source + "/a.txt", "a");
        QString backup = environment.make_folder("stored_backup");
        if (fails) {
            write_file(backup + "/blocker", "a file where a folder must be");
            backup += "/blocker/backup";
            DialogScript::current().expect_message();
        }
        write_folders_store(source, backup, "last_monitored_folder=/data/old\nnotify_on_change=false\n");
        {
            MainWindow window;
            QVERIFY(window.folder_changed);
            const QString end = fails ? "Backup error: " : "Backup completed successfully";
            QTRY_VERIFY_WITH_TIMEOUT(window.status_bar->toPlainText().contains(end), THREAD_WAIT_MS);
            QCOMPARE(window.status_bar->toPlainText().contains("Performing full backup to "), !fails);
            QCOMPARE(stored_text().contains("last_monitored_folder=" + source + "\n"), !fails);
            QCOMPARE(stored_text().contains("last_monitored_folder=/data/old\n"), fails);
            DialogScript::current().clear();  // the error box, still open
        }
        MainWindow next;
        QCOMPARE(next.folder_changed, fails);
        QVERIFY(next.backup_worker);
        DialogScript::current().clear();
    }

    // The report of a full backup that ended while Reset stopped its worker comes after
    // the reset has cleared the store: it must not put the folder back.
    void full_backup_reported_after_a_reset_stores_nothing()
    {
        const auto [source, backup] = backed_up_folders("reset_report");
        write_quiet_store(source, backup);
        MainWindow window;
        window.init_backup_worker();
        DialogScript::current().expect_message();
        window.reset_settings();
        emit window.backup_worker->full_backup_completed(source);
        QCoreApplication::processEvents();
        QVERIFY2(!stored_text().contains("last_monitored_folder"), qPrintable(stored_text()));
    }

    void replaced_worker_hands_over_what_it_owed_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("request_pending");
        for (const char *replacement :
             {"backup folder choice", "unlisted folder, then backup folder choice", "Start Monitor"}) {
            QTest::addRow("%s, request pending", replacement) << QString(replacement) << true;
            QTest::addRow("%s, later request", replacement) << QString(replacement) << false;
        }
    }

    void replaced_worker_hands_over_what_it_owed()
    {
        QFETCH(QString, replacement);
        QFETCH(bool, request_pending);
        TestEnvironment &environment = TestEnvironment::current();
        const QString source = environment.make_folder("owed_source");
        const QString first_backup = environment.make_folder("owed_backup");
        write_file(source + "/a.txt", "a");
        write_file(source + "/b.txt", "b");
        keep_copy(first_backup, EARLIER_RUN, source, "a.txt");
        keep_copy(first_backup, EARLIER_RUN, source, "b.txt");
        write_quiet_store(source, first_backup);
        MainWindow window;
        window.init_backup_worker();
        verify_settled_without_run(window, source, {"a.txt", "b.txt"});
        // The changes are made and asked for, but the worker stops before its next look.
        window.backup_worker->stop();
        write_newer(source + "/a.txt", "changed");
        write_file(source + "/c.txt", "new");
        if (request_pending)
            window.backup_worker->request_backup();

        QString backup = first_backup;
        if (replacement == "Start Monitor") {
            window.start_monitor();
        } else {
            if (replacement.startsWith("unlisted")) {
                const QString not_a_folder = environment.root() + "/owed_unlisted";
                write_file(not_a_folder, "x");
                DialogScript::current().expect_folder(not_a_folder);
                window.select_backup_folder();
                QVERIFY(!window.backup_worker->isRunning());
            }
            backup = environment.make_folder("owed_other_backup");  // the first one is full, say
            DialogScript::current().expect_folder(backup);
            window.select_backup_folder();
        }
        QVERIFY(window.backup_worker->isRunning());
        if (!request_pending)
            window.backup_worker->request_backup();  // a later change elsewhere

        QTRY_VERIFY_WITH_TIMEOUT(holds_copy(backup, "a.txt", "changed"), THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(holds_copy(backup, "c.txt", "new"), THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(status_lines(window.status_bar).filter("Backup completed successfully").size() == 1,
                                 THREAD_WAIT_MS);
        QVERIFY(!window.status_bar->toPlainText().contains("Performing full backup"));
        // What the backup folder already holds is not copied again; a new one must hold it all.
        QCOMPARE(folders_holding(backup, "b.txt").size(), 1);
        QCOMPARE(folders_holding(backup, "b.txt") == QStringList{backup + "/" + EARLIER_RUN}, backup == first_backup);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    // The worker stops before its next look, so the request is still pending at the close.
    void backup_now_then_close_leaves_the_copies_to_the_next_start()
    {
        const auto [source, backup] = backed_up_folders("close");
        write_quiet_store(source, backup);
        GuiThreadCopies gui_copies;
        {
            MainWindow window;
            window.init_backup_worker();
            gui_copies.watch(window.backup_worker.get());
            verify_settled_without_run(window, source, {"a.txt"});
            write_newer(source + "/a.txt", "changed");
            window.manual_backup();
            QVERIFY(window.close());
            // Told to stop, not waited for: the thread ends by itself, the run never begun.
            QVERIFY(window.backup_worker->wait(THREAD_WAIT_MS));
        }
        QCOMPARE(gui_copies.count.load(), 0);

        MainWindow next;
        next.init_backup_worker();
        gui_copies.watch(next.backup_worker.get());
        QTRY_VERIFY_WITH_TIMEOUT(holds_copy(backup, "a.txt", "changed"), THREAD_WAIT_MS);
        QVERIFY(next.close());
        QCOMPARE(gui_copies.count.load(), 0);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    // The close never waits on a run: the copy in progress is dropped, the run reports
    // no completion, and the next start copies every file it left.
    void close_during_a_run_leaves_the_rest_to_the_next_start()
    {
        TestEnvironment &environment = TestEnvironment::current();
        const QString source = environment.make_folder("busy_source");
        const QString backup = environment.make_folder("busy_backup");
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            write_file(source + "/" + name, name);
        write_quiet_store(source, backup);
        QSemaphore entered, release;
        // Holds the worker's thread in the middle of its first copy.
        set_copy_read_hook([&, first = true](const QString &) mutable {
            if (!std::exchange(first, false))
                return;
            entered.release();
            release.acquire();
        });
        {
            MainWindow window;
            window.init_backup_worker();
            QVERIFY(entered.tryAcquire(1, THREAD_WAIT_MS));
            QVERIFY(window.close());  // returns while the copy is held
            QVERIFY(window.backup_worker->isRunning());
            release.release();
            QVERIFY(window.backup_worker->wait(THREAD_WAIT_MS));
            QCoreApplication::processEvents();
            QVERIFY(window.status_bar->toPlainText().contains("Performing incremental backup"));
            QVERIFY(!window.status_bar->toPlainText().contains("Backup completed"));
            QVERIFY(!window.status_bar->toPlainText().contains("Backup error"));
            QVERIFY(list_timestamp_folders(backup).isEmpty());  // nothing named, the empty run folder gone
        }
        set_copy_read_hook({});

        MainWindow next;
        next.init_backup_worker();
        QTRY_VERIFY_WITH_TIMEOUT(status_lines(next.status_bar).filter("Backup completed successfully").size() == 1,
                                 THREAD_WAIT_MS);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(holds_copy(backup, name, name));
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    void reset_drops_what_the_worker_had_not_begun_data()
    {
        QTest::addColumn<bool>("choose_again");
        QTest::newRow("then close") << false;
        QTest::newRow("then the same folders again") << true;
    }

    void reset_drops_what_the_worker_had_not_begun()
    {
        QFETCH(bool, choose_again);
        const auto [source, backup] = backed_up_folders("reset");
        write_quiet_store(source, backup);
        MainWindow window;
        window.init_backup_worker();
        verify_settled_without_run(window, source, {"a.txt"});
        // Saved, so the worker reads its own copy of the settings, the folders included.
        DialogScript::current().expect_message();
        window.save_settings_clicked();
        // A full backup asked for and not yet begun when the worker stops for the reset.
        window.backup_worker->stop();
        window.backup_worker->request_full_backup();

        DialogScript::current().expect_message();
        window.reset_settings();
        QVERIFY(window.backup_worker->isFinished());
        if (choose_again) {
            DialogScript::current().expect_folder(source);
            window.select_source_folder();
            DialogScript::current().expect_folder(backup);
            window.select_backup_folder();
            verify_settled_without_run(window, source, {"a.txt"});
        }
        QVERIFY(window.close());
        QCOMPARE(list_timestamp_folders(backup), QStringList{backup + "/" + EARLIER_RUN});
        QVERIFY(!window.status_bar->toPlainText().contains("Performing"));
    }

    // Its files give no event of their own at their new paths.
    void renamed_folder_gets_copies_at_the_new_paths()
    {
        TestEnvironment &environment = TestEnvironment::current();
        const QString source = environment.make_folder("rename_source");
        const QString backup = environment.make_folder("rename_backup");
        QDir().mkpath(source + "/old");
        write_file(source + "/old/x.txt", "x");
        write_file(source + "/probe.txt", "0");
        keep_copy(backup, EARLIER_RUN, source, "old/x.txt");
        keep_copy(backup, EARLIER_RUN, source, "probe.txt");
        write_folders_store(source, backup, "last_monitored_folder=" + source + "\nnotify_on_change=false\n");
        MainWindow window;
        QVERIFY(window.monitor && window.monitor->isRunning());
        verify_settled_without_run(window, source, {"old/x.txt", "probe.txt"});
        // The watcher is ready a moment after its start line: write until a change is seen.
        const QString probe = source + "/probe.txt";
        QByteArray content;
        QVERIFY(QTest::qWaitFor(
            [&] {
                content = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
                write_file(probe, content);
                return QTest::qWaitFor([&] { return !list_rows(window.file_list).filter(probe).isEmpty(); }, 500);
            },
            THREAD_WAIT_MS));
        // Served, and nothing more asked: only the rename can ask for the next run.
        QTRY_VERIFY_WITH_TIMEOUT(holds_copy(backup, "probe.txt", content) && !window.backup_worker->force_backup,
                                 THREAD_WAIT_MS);
        QVERIFY(!holds_copy(backup, "new/x.txt", "x"));

        QVERIFY(QDir(source).rename("old", "new"));
        QTRY_VERIFY_WITH_TIMEOUT(holds_copy(backup, "new/x.txt", "x"), THREAD_WAIT_MS);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }
};

WC_TEST_MAIN(TestWindowWorker)
#include "test_window_worker.moc"
