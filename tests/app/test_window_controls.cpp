// The window's folder choosers, Start and Stop Monitor, Backup Now and the
// handling of the worker's end and errors, with real monitor and worker threads.
#include "app/main_window.h"
#include "app/styles.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "backup_window_fixture.h"
#include "base/dialog_runner.h"
#include "base/settings_map.h"
#include "support/test_environment.h"
#include "window_test_helpers.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTextEdit>

namespace {

// Both nesting tests expect this one text: the source chooser and the backup chooser refuse with
// the same words, line break included.
const QString BACKUP_INSIDE_SOURCE =
    "Backup folder cannot be inside the source folder!\nThis would create an infinite backup loop.";

// A fresh folder holding one file, a.txt.
QString source_folder(const QString &name)
{
    // The name decides the path, so a data function and its test, or two tests, must use different
    // names if their folders have to stay apart.
    const QString folder = TestEnvironment::current().make_folder(name);
    write_file(folder + "/a.txt", "a");
    return folder;
}

// The pointer is tested first because a window without a backup folder has no worker object at
// all. A worker that was stopped keeps its object, and then isRunning() gives the answer.
bool worker_runs(const MainWindow &window) { return window.backup_worker && window.backup_worker->isRunning(); }

// How the window's new worker began, once it has: a full backup at once, or a look at
// the backup folder that found a copy of a.txt's current state, so no run.
void verify_worker_began(const MainWindow &window, const QString &source, bool full_backup)
{
    // A failed check in here returns from this helper alone; the calling test goes on, with the
    // failure recorded.
    if (full_backup) {
        // The status text gathers the lines of all the window's workers. A match says something
        // about the newest worker only if no earlier one has announced a full backup, so callers
        // first check the old worker with full_backup false.
        QTRY_VERIFY_WITH_TIMEOUT(window.status_bar->toPlainText().contains("Performing full backup to "),
                                 THREAD_WAIT_MS);
        return;
    }
    // This wait has to come before the two checks below. Until the worker has recorded a.txt, a
    // missing "Performing" line would only mean that it had not got that far.
    QTRY_VERIFY_WITH_TIMEOUT(window.backup_worker->recorded_mod_time(source + "/a.txt"), THREAD_WAIT_MS);
    QVERIFY(!window.backup_worker->need_full_backup);
    QVERIFY(!window.status_bar->toPlainText().contains("Performing"));
}
// This asks the thread, while is_monitor_running is the window's own record. The two can differ
// for a moment: after stop_monitor() the record is false at once, but the thread may still be
// ending. Hence many tests check both.
bool monitor_runs(const MainWindow &window) { return window.monitor && window.monitor->isRunning(); }

}  // namespace

// Drives MainWindow by calling the methods behind its buttons, without clicking. A typical test
// writes the settings store, builds the window, which reads it, tells DialogScript what the coming
// dialogs will answer, calls the method and compares flags, texts and threads. That order matters:
// a store written after the window is built comes too late for its automatic start, and an answer
// must be queued before the call that asks for it. Results from the monitor and worker threads are
// awaited with QTRY macros, which keep the event loop turning.
class TestWindowControls : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and before each data row, so dialogs expected or
    // recorded by one row cannot count in the next.
    void init() { DialogScript::current().clear(); }

    void automatic_start_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("last_folder");
        QTest::addColumn<bool>("watching");
        QTest::addColumn<bool>("full_backup_due");
        // Made once for the whole table, since Qt Test calls a data function once and then runs
        // its rows; the first two rows share this folder.
        const QString source = source_folder("auto_source");
        // A full backup is due when the last monitored folder is not the source: equal paths give
        // false here, while "/data/old" in the next row and the empty value in the last give true.
        QTest::newRow("same folder as last time") << source << source << true << false;
        QTest::newRow("other folder than last time") << source << QString("/data/old") << true << true;
        // The worker still starts: Backup Now and a later Start Monitor can use it.
        QTest::newRow("stored folder gone") << QString("/no/such/source") << QString() << false << true;
    }

    void automatic_start()
    {
        QFETCH(QString, source);
        QFETCH(QString, last_folder);
        QFETCH(bool, watching);
        QFETCH(bool, full_backup_due);
        const QString backup = TestEnvironment::current().make_folder("auto_backup");
        // Both rows with a real source get a copy of a.txt, so they differ only in the last
        // folder. The full backup of the second row can therefore not be put down to a missing
        // copy.
        if (watching)
            keep_copy(backup, "20250101_000000", source, "a.txt");
        write_folders_store(source, backup, "last_monitored_folder=" + last_folder + "\n");
        // Building the window is enough to start the threads, as this store does not switch
        // auto_start_monitor off. The checks that follow do not wait, so both must have been
        // started by the time the constructor returns.
        MainWindow window;
        QCOMPARE(monitor_runs(window), watching);
        QCOMPARE(window.is_monitor_running, watching);
        verify_look(window, watching, watching ? GRADIENT_RUNNING_BUTTON_STYLE : get_button_style("primary"));
        QVERIFY(worker_runs(window));
        // Only a worker with no full backup due takes the copies already there for the files'.
        verify_worker_began(window, source, full_backup_due);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    void source_chooser_cancelled_changes_nothing()
    {
        const QString source = source_folder("cancel_source");
        // With the automatic start off there is no worker yet, so the check for a null
        // backup_worker further down shows that cancelling did not create one.
        write_folders_store(source, TestEnvironment::current().make_folder("cancel_backup"),
                            "last_monitored_folder=" + source + "\nauto_start_monitor=false\n");
        MainWindow window;
        // An empty path is what Qt's folder dialog returns when the user cancels.
        DialogScript::current().expect_folder(QString());
        window.select_source_folder();
        QCOMPARE(window.config->value(SOURCE_FOLDER_KEY).toString(), source);
        QVERIFY(!window.backup_worker);
        QVERIFY(!window.folder_changed);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    void source_chooser_nesting_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accepted");
        const QString outer = TestEnvironment::current().make_folder("holding");
        QDir().mkpath(outer + "/back");
        QTest::newRow("the backup folder itself") << outer + "/backup" << false;
        QTest::newRow("a parent of the backup folder") << outer << false;
        // As text this differs from the backup path, through "/./" and the slash at the end. It is
        // refused only if the paths are brought to one form before they are compared.
        QTest::newRow("same folder, other spelling") << outer + "/./backup/" << false;
        // ".../holding/back" begins the text ".../holding/backup" but is not a folder above it. A
        // comparison of bare prefixes would refuse it; the match has to end at a path separator.
        QTest::newRow("sibling whose name begins the backup's") << outer + "/back" << true;
    }

    // A source folder holding the backup folder would back its own backups up.
    void source_chooser_nesting()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        const QString source = source_folder("holding_source");
        const QString backup = TestEnvironment::current().root() + "/holding/backup";
        QDir().mkpath(backup);
        write_folders_store(source, backup, "auto_start_monitor=false\n");
        MainWindow window;
        DialogScript::current().expect_folder(chosen);
        if (!accepted)
            DialogScript::current().expect_message();
        window.select_source_folder();
        // A refusal must leave the old folder in all three places: the config that workers are
        // built from, the input field and the stored settings. If one of them took the new path,
        // the window would show one folder and back up another.
        const QString kept = accepted ? chosen : source;
        QCOMPARE(window.config->value(SOURCE_FOLDER_KEY).toString(), kept);
        QCOMPARE(window.source_folder_input->text(), kept);
        QCOMPARE(window.settings->value(SOURCE_FOLDER_KEY).toString(), kept);
        // The automatic start is off, so only an accepted choice can have started a worker. One
        // running after a refusal would mean that the chooser went on with the refused folder.
        QCOMPARE(worker_runs(window), accepted);
        if (accepted) {
            QVERIFY(DialogScript::current().boxes().isEmpty());
            return;
        }
        verify_only_box(MessageKind::Warning, "Invalid Location", BACKUP_INSIDE_SOURCE);
        // A failure inside verify_only_box does not end this test by itself. Without this line the
        // next one could call first() on an empty list.
        QVERIFY(!QTest::currentTestFailed());  // the box is there to look at
        QCOMPARE(DialogScript::current().boxes().first().parent, &window);
    }

    void source_chooser_stops_monitoring_and_replaces_worker_data()
    {
        QTest::addColumn<QString>("chosen_name");  // empty: the folder monitored last time
        QTest::addColumn<bool>("old_worker_had_full_backup_due");
        QTest::addColumn<bool>("folder_changed");
        QTest::addColumn<bool>("full_backup_due");
        // The new worker's full backup is due if the folder changed or the old worker still had
        // one due. The rows give true or false, false or false, and false or true, so the last one
        // shows that choosing the same folder again does not lose a pending backup.
        QTest::newRow("other folder") << "choose_other" << false << true << true;
        QTest::newRow("same folder") << QString() << false << false << false;
        QTest::newRow("same folder, full backup pending") << QString() << true << false << true;
    }

    void source_chooser_stops_monitoring_and_replaces_worker()
    {
        QFETCH(QString, chosen_name);
        QFETCH(bool, old_worker_had_full_backup_due);
        QFETCH(bool, folder_changed);
        QFETCH(bool, full_backup_due);
        const QString first = source_folder("choose_first");
        const QString chosen = chosen_name.isEmpty() ? first : source_folder(chosen_name);
        const QString backup = TestEnvironment::current().make_folder("choose_backup");
        // With this copy in place the first worker finds a.txt already backed up and makes no run,
        // which the check after the window is built relies on.
        keep_copy(backup, "20250101_000000", first, "a.txt");
        write_folders_store(first, backup, "last_monitored_folder=" + first + "\n");
        MainWindow window;
        QVERIFY(monitor_runs(window));
        QVERIFY(worker_runs(window));
        // The old worker has to be past its first look at the backup folder before its flag is set
        // below, so that each row starts from a known state.
        verify_worker_began(window, first, false);
        window.backup_worker->need_full_backup = old_worker_had_full_backup_due;

        DialogScript::current().expect_folder(chosen);
        window.select_source_folder();

        QVERIFY(DialogScript::current().boxes().isEmpty());
        QVERIFY(!window.is_monitor_running);
        verify_look(window, false, get_button_style("primary"));
        QCOMPARE(window.source_folder_input->text(), chosen);
        QCOMPARE(window.settings->value(SOURCE_FOLDER_KEY).toString(), chosen);
        QCOMPARE(window.last_monitored_folder, chosen);
        // folder_changed and a due full backup are separate facts: in the pending row this stays
        // false although the next worker has a full backup to make.
        QCOMPARE(window.folder_changed, folder_changed);
        QVERIFY(worker_runs(window));
        verify_worker_began(window, chosen, full_backup_due);
        QCOMPARE(list_rows(window.file_browser), QStringList{"a.txt"});

        // The monitor's stop line now, the old worker's end once the event loop runs;
        // monitoring does not come back by itself.
        QVERIFY(window.status_bar->toPlainText().contains("Stopped monitoring " + first));
        QTRY_VERIFY_WITH_TIMEOUT(status_lines(window.status_bar).contains("Backup worker stopped"), THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(window.monitor->isFinished(), THREAD_WAIT_MS);
        QVERIFY(!window.is_monitor_running);
        verify_look(window, false, get_button_style("primary"));
    }

    void source_chooser_without_backup_folder_arms_stopped_worker()
    {
        const QString first = source_folder("lone_first");
        const QString chosen = source_folder("lone_chosen");
        write_store("source_folder=" + first + "\nlast_monitored_folder=" + first + "\nauto_start_monitor=false\n");
        MainWindow window;
        // The store names no backup folder and the automatic start is off, so the window has made
        // no worker. The test puts one in by hand to give the chooser something to stop.
        window.backup_worker = std::make_unique<BackupWorker>(window.config);
        window.backup_worker->start();
        BackupWorker *old_worker = window.backup_worker.get();

        DialogScript::current().expect_folder(chosen);
        window.select_source_folder();
        QCOMPARE(window.backup_worker.get(), old_worker);  // no backup folder: no new worker
        // Checked without waiting: by the time the chooser returns, the old worker's thread has
        // ended.
        QVERIFY(window.backup_worker->isFinished());
        QVERIFY(window.backup_worker->need_full_backup);

        // The next worker, made when a backup folder is chosen, starts with the full backup due.
        DialogScript::current().expect_folder(TestEnvironment::current().make_folder("lone_backup"));
        window.select_backup_folder();
        QVERIFY(worker_runs(window));
        verify_worker_began(window, chosen, true);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    void backup_chooser_nesting_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("accepted");
        const QString nest = TestEnvironment::current().make_folder("nest");
        QDir().mkpath(nest + "/src/deep/er");
        QDir().mkpath(nest + "/src2");
        // The rule works in one direction only: the backup folder may not be the source or lie
        // anywhere below it, but the source may lie inside the backup folder. With the source at
        // nest/src, both nest/src and nest/src/deep/er are refused, while nest itself is accepted.
        QTest::newRow("the source folder") << nest + "/src" << false;
        QTest::newRow("deep inside the source folder") << nest + "/src/deep/er" << false;
        // "nest/src2" starts with the text "nest/src" yet lies beside it, so the comparison has to
        // respect whole folder names.
        QTest::newRow("sibling whose name begins with the source's") << nest + "/src2" << true;
        QTest::newRow("parent of the source folder") << nest << true;
    }

    void backup_chooser_nesting()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, accepted);
        const QString source = TestEnvironment::current().root() + "/nest/src";
        write_store("source_folder=" + source + "\nauto_start_monitor=false\n");
        MainWindow window;
        DialogScript::current().expect_folder(chosen);
        if (!accepted)
            DialogScript::current().expect_message();
        window.select_backup_folder();
        if (accepted) {
            QVERIFY(DialogScript::current().boxes().isEmpty());
            QCOMPARE(window.backup_folder_input->text(), chosen);
            QCOMPARE(window.settings->value(BACKUP_FOLDER_KEY).toString(), chosen);
            // Choosing a backup folder starts the worker even though auto_start_monitor is false.
            QVERIFY(worker_runs(window));
        } else {
            verify_only_box(MessageKind::Warning, "Invalid Location", BACKUP_INSIDE_SOURCE);
            // The store had no backup folder, so after a refusal the field and the config must
            // still be empty, and there must be no worker.
            QVERIFY(window.backup_folder_input->text().isEmpty());
            QVERIFY(window.config->value(BACKUP_FOLDER_KEY).toString().isEmpty());
            QVERIFY(!window.backup_worker);
        }
    }

    void backup_chooser_replaces_worker_and_keeps_pending_full_backup_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::newRow("full backup pending") << true;
        QTest::newRow("nothing pending") << false;
    }

    void backup_chooser_replaces_worker_and_keeps_pending_full_backup()
    {
        QFETCH(bool, pending);
        const QString source = source_folder("again_source");
        const QString backup = TestEnvironment::current().make_folder("again_backup");
        keep_copy(backup, "20250101_000000", source, "a.txt");
        write_folders_store(source, backup, "last_monitored_folder=" + source + "\n");
        MainWindow window;
        QVERIFY(worker_runs(window));
        verify_worker_began(window, source, false);
        window.backup_worker->need_full_backup = pending;

        // The folder chosen is the one already in use, and the worker is replaced all the same.
        // The source equals the last monitored folder and a.txt has its copy, so the flag taken
        // over from the old worker is the only reason left for a full backup.
        DialogScript::current().expect_folder(backup);
        window.select_backup_folder();
        QVERIFY(worker_runs(window));
        verify_worker_began(window, source, pending);
        QTRY_VERIFY_WITH_TIMEOUT(status_lines(window.status_bar).contains("Backup worker stopped"), THREAD_WAIT_MS);
    }

    void earlier_timestamp_folders_make_runs_notify_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("is_folder");
        QTest::addColumn<bool>("notifies");
        QTest::newRow("timestamp folder") << "20250723_141502" << true << true;
        QTest::newRow("file with a timestamp name") << "20250723_141502" << false << false;
        // The name has the right shape, eight digits, an underscore and six digits, but 30
        // February does not exist. Matching the pattern is not enough; the date must be valid too.
        QTest::newRow("impossible date") << "20250230_141502" << true << false;
        QTest::newRow("other name") << "holiday" << true << false;
    }

    void earlier_timestamp_folders_make_runs_notify()
    {
        QFETCH(QString, entry);
        QFETCH(bool, is_folder);
        QFETCH(bool, notifies);
        const QString backup = TestEnvironment::current().make_folder("earlier_backup");
        if (is_folder)
            QDir().mkpath(backup + "/" + entry);
        else
            write_file(backup + "/" + entry, "x");
        // No file to copy, so no run sets the flag meanwhile.
        write_store("source_folder=" + TestEnvironment::current().make_folder("earlier_source")
                    + "\nauto_start_monitor=false\n");
        MainWindow window;
        DialogScript::current().expect_folder(backup);
        window.select_backup_folder();
        QVERIFY(worker_runs(window));
        // Read straight after the chooser returns, so the earlier folders must have been looked
        // for by then and not at some later point in the worker's thread.
        QCOMPARE(window.backup_worker->initial_backup_complete.load(), notifies);
    }

    void backup_folder_that_cannot_be_listed_is_reported_data()
    {
        QTest::addColumn<bool>("automatic_start");
        QTest::newRow("at start-up") << true;
        QTest::newRow("on Start Monitor") << false;
    }

    void backup_folder_that_cannot_be_listed_is_reported()
    {
        QFETCH(bool, automatic_start);
        const QString source = source_folder("unlisted_source");
        const QString not_a_folder = TestEnvironment::current().root() + "/unlisted_backup";
        // A plain file at the backup path exists but has no entries to list, which brings about
        // the error without touching permissions.
        write_file(not_a_folder, "x");
        write_folders_store(source, not_a_folder, automatic_start ? QString() : "auto_start_monitor=false\n");
        MainWindow window;  // must not throw
        if (!automatic_start)
            window.start_monitor();
        // This failure is reported in the status text alone, without a box.
        QVERIFY(DialogScript::current().boxes().isEmpty());
        QVERIFY2(window.status_bar->toPlainText().contains("Backup error: Cannot list '" + not_a_folder + "'"),
                 qPrintable(window.status_bar->toPlainText()));
        QVERIFY(!worker_runs(window));
        // The automatic start watches all the same; Start Monitor ends at the failed worker.
        QCOMPARE(monitor_runs(window), automatic_start);

        // The user can choose another backup folder, and backups work again.
        DialogScript::current().expect_folder(TestEnvironment::current().make_folder("listed_backup"));
        window.select_backup_folder();
        QVERIFY(worker_runs(window));
        window.manual_backup();
        // With no running worker, Backup Now would have shown its warning; no box means that the
        // new worker took the request.
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    void start_monitor_paths_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("with_backup");
        QTest::addColumn<bool>("watches");
        QTest::addColumn<bool>("worker");
        const QString source = source_folder("start_source");
        // The two threads depend on different folders: the monitor needs a source that exists, the
        // worker needs a backup folder to be set. A missing source therefore still gives a worker,
        // and a missing backup folder still gives a monitor.
        QTest::newRow("source folder gone") << QString("/no/such/source") << true << false << true;
        QTest::newRow("no backup folder") << source << false << true << false;
        QTest::newRow("both folders") << source << true << true << true;
    }

    void start_monitor_paths()
    {
        QFETCH(QString, source);
        QFETCH(bool, with_backup);
        QFETCH(bool, watches);
        QFETCH(bool, worker);
        const QString backup = with_backup ? TestEnvironment::current().make_folder("start_backup") : QString();
        write_folders_store(source, backup, "auto_start_monitor=false\n");
        MainWindow window;
        window.start_monitor();
        QVERIFY(DialogScript::current().boxes().isEmpty());
        QCOMPARE(monitor_runs(window), watches);
        QCOMPARE(window.is_monitor_running, watches);
        // A start by Start Monitor gives the light green look, the automatic start the gradient
        // one, so the style also tells which of the two took effect.
        verify_look(window, watches, watches ? LIGHT_GREEN_RUNNING_BUTTON_STYLE : get_button_style("primary"));
        QCOMPARE(worker_runs(window), worker);
    }

    void start_monitor_without_source_warns()
    {
        write_store("");
        MainWindow window;
        DialogScript::current().expect_message();
        window.start_monitor();
        verify_only_box(MessageKind::Warning, "Warning", "Please select a folder to monitor first");
        QVERIFY(!QTest::currentTestFailed());  // the box is there to look at
        QCOMPARE(DialogScript::current().boxes().first().parent, &window);
        // Without a source folder the call ends before it makes either object.
        QVERIFY(!window.monitor);
        QVERIFY(!window.backup_worker);
        verify_look(window, false, get_button_style("primary"));
    }

    void start_and_stop_keep_the_running_worker()
    {
        const QString source = source_folder("cycle_source");
        write_folders_store(source, TestEnvironment::current().make_folder("cycle_backup"));
        MainWindow window;
        // The window owns both objects. first_monitor is read through only before the later
        // start_monitor(), which may replace the monitor; worker is compared by address after
        // that.
        FolderMonitor *first_monitor = window.monitor.get();
        BackupWorker *worker = window.backup_worker.get();
        QVERIFY(monitor_runs(window));

        window.start_monitor();  // already watching: nothing changes
        QCOMPARE(window.monitor.get(), first_monitor);
        // The gradient look is still there. Had the second start gone through, the button would
        // now be light green.
        verify_look(window, true, GRADIENT_RUNNING_BUTTON_STYLE);

        window.stop_monitor();
        QVERIFY(!window.is_monitor_running);
        verify_look(window, false, get_button_style("primary"));
        QVERIFY(worker->isRunning());
        window.stop_monitor();  // a second stop changes nothing
        verify_look(window, false, get_button_style("primary"));

        // stop_monitor() returns before the thread has ended, so the test waits here and the next
        // start meets a finished monitor.
        QTRY_VERIFY_WITH_TIMEOUT(first_monitor->isFinished(), THREAD_WAIT_MS);
        window.start_monitor();
        QVERIFY(monitor_runs(window));
        QCOMPARE(window.backup_worker.get(), worker);
        verify_look(window, true, LIGHT_GREEN_RUNNING_BUTTON_STYLE);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    void monitor_that_cannot_watch_shows_stopped_look_data()
    {
        QTest::addColumn<bool>("automatic_start");
        QTest::newRow("automatic start") << true;
        QTest::newRow("Start Monitor") << false;
    }

    void monitor_that_cannot_watch_shows_stopped_look()
    {
        QFETCH(bool, automatic_start);
        // A path that exists but names a file: the monitor starts, its watcher cannot.
        const QString not_a_folder = TestEnvironment::current().root() + "/watched_file";
        write_file(not_a_folder, "x");
        write_store("source_folder=" + not_a_folder + "\n" + (automatic_start ? "" : "auto_start_monitor=false\n"));
        MainWindow window;
        if (!automatic_start)
            window.start_monitor();
        // The watcher fails on the monitor's own thread, after the start has returned, so the
        // error and the change to the stopped look both have to be awaited.
        QTRY_VERIFY_WITH_TIMEOUT(window.status_bar->toPlainText().contains("Error in monitor thread: "),
                                 THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!window.is_monitor_running, THREAD_WAIT_MS);
        verify_look(window, false, get_button_style("primary"));
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    // The watched folder deleted or moved away while monitoring runs: the window shows
    // the stopped look and says why; Start Monitor watches again once the folder is back.
    void watched_folder_gone_shows_stopped_look_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("deleted") << true;
        QTest::newRow("moved away") << false;
    }

    void watched_folder_gone_shows_stopped_look()
    {
        QFETCH(bool, deleted);
        const QString source = source_folder("gone_source");
        const QString moved = TestEnvironment::current().root() + "/gone_source_moved";
        // QDir::rename does not replace an existing target, so a folder left at this path would
        // make the move below fail.
        QDir(moved).removeRecursively();
        write_folders_store(source, TestEnvironment::current().make_folder("gone_backup"));
        MainWindow window;
        QVERIFY(monitor_runs(window));
        FolderMonitor *first_monitor = window.monitor.get();
        // The watch is set up on the monitor's thread: write until a change is listed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Written again every 50 ms, because a write made before the watch is up goes
                // unnoticed. Removing the folder that early would test a watch that never began
                // instead of one that is lost.
                write_file(source + "/probe.txt", "x");
                QTest::qWait(50);
                return window.file_list->count() > 0;
            },
            THREAD_WAIT_MS));

        if (deleted)
            QVERIFY(QDir(source).removeRecursively());
        else
            QVERIFY(QDir().rename(source, moved));
        QTRY_VERIFY_WITH_TIMEOUT(!window.is_monitor_running, THREAD_WAIT_MS);
        // No wait is needed here: once the window's flag has dropped because of a lost folder, the
        // thread has already ended.
        QVERIFY(first_monitor->isFinished());
        verify_look(window, false, get_button_style("primary"));
        QTRY_VERIFY(window.status_bar->toPlainText().contains(source + " was deleted or moved away"));
        QVERIFY(window.status_bar->toPlainText().contains("Stopped monitoring " + source));
        QVERIFY(worker_runs(window));  // Backup Now still has a worker

        window.start_monitor();  // the folder is still missing: nothing to watch
        QVERIFY(!window.is_monitor_running);
        verify_look(window, false, get_button_style("primary"));

        // The folder itself was removed, so this write has to bring back the folder as well as the
        // file.
        if (deleted)
            write_file(source + "/a.txt", "back");
        else
            QVERIFY(QDir().rename(moved, source));
        window.start_monitor();
        QVERIFY(monitor_runs(window));
        // Watching again takes a new monitor object; the finished one is not started a second
        // time.
        QVERIFY(window.monitor.get() != first_monitor);
        verify_look(window, true, LIGHT_GREEN_RUNNING_BUTTON_STYLE);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    void backup_now_paths_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<int>("worker");  // 0 none, 1 stopped, 2 running
        QTest::addColumn<QString>("warning");
        QTest::newRow("no folders") << false << 0 << "Please set both source and backup folders first";
        QTest::newRow("no worker") << true << 0 << "Backup worker is not running";
        QTest::newRow("stopped worker") << true << 1 << "Backup worker is not running";
        QTest::newRow("running worker") << true << 2 << QString();
    }

    void backup_now_paths()
    {
        QFETCH(bool, folders);
        QFETCH(int, worker);
        QFETCH(QString, warning);
        if (folders)
            write_folders_store(source_folder("now_source"), TestEnvironment::current().make_folder("now_backup"),
                                "auto_start_monitor=false\n");
        else
            write_store("");
        MainWindow window;
        if (worker > 0) {
            // The two flags are read below while the worker is running, so the test depends on
            // IdleWorker leaving them as Backup Now set them.
            window.backup_worker = std::make_unique<IdleWorker>(window.config);
            window.backup_worker->start();
            if (worker == 1)
                window.backup_worker->stop();
        }
        if (!warning.isEmpty())
            DialogScript::current().expect_message();
        window.manual_backup();
        if (warning.isEmpty()) {
            QVERIFY(DialogScript::current().boxes().isEmpty());
            // Backup Now does not copy anything itself. It raises these two flags on the worker
            // and leaves the run to the worker's thread.
            QVERIFY(window.backup_worker->need_full_backup);
            QVERIFY(window.backup_worker->force_backup);
        } else {
            verify_only_box(MessageKind::Warning, "Warning", warning);
            QVERIFY(!QTest::currentTestFailed());  // the box is there to look at
            QCOMPARE(DialogScript::current().boxes().first().parent, &window);
            // A refused request must leave no trace on the stopped worker, since a replacement
            // takes over a full backup that is still due and would then run one nobody was
            // promised.
            if (window.backup_worker) {
                QVERIFY(!window.backup_worker->need_full_backup);
                QVERIFY(!window.backup_worker->force_backup);
            }
        }
    }

    void worker_errors_show_one_box_at_a_time()
    {
        write_store("");
        MainWindow window;
        DialogScript &script = DialogScript::current();
        script.expect_message();
        window.show_backup_error("disk <b>full</b>");
        verify_only_box(MessageKind::Critical, "Backup Error", "disk <b>full</b>");
        QVERIFY(!QTest::currentTestFailed());  // the box is there to look at
        QCOMPARE(script.boxes().first().parent, &window);
        QCOMPARE(script.open_boxes(), 1);

        // An error that arrives while a box is open is dropped, not queued.
        window.show_backup_error("disk full again");  // the first box is still open
        QCOMPARE(script.boxes().size(), 1);

        script.close_open_boxes();
        script.expect_message();
        window.show_backup_error("other error");
        // Two boxes for three errors: the first and the third. The last text is "other error", so
        // "disk full again" did not turn up late once the first box was closed.
        QCOMPARE(script.boxes().size(), 2);
        QCOMPARE(script.boxes().last().text, QString("other error"));
    }

    void lasting_worker_error_keeps_one_box()
    {
        const QString source = source_folder("lasting_source");
        const QString blocker = TestEnvironment::current().root() + "/lasting_blocker";
        write_file(blocker, "x");
        // The backup folder's parent is a file: every run fails to make the folder.
        write_folders_store(source, blocker + "/backup", "last_monitored_folder=" + source + "\n");
        MainWindow window;
        QVERIFY(worker_runs(window));
        DialogScript::current().expect_message();
        window.manual_backup();
        // Counts the failed runs in the log, one line for each, whether or not a box was shown for
        // them.
        const auto error_lines = [&window] {
            return status_lines(window.status_bar).filter(QRegularExpression("^Backup error: ")).size();
        };
        // The worker tries again after its pause; the event loop runs on meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(error_lines() >= 2, THREAD_WAIT_MS);
        // Two or more failures have been logged by now, yet there is one box, because the first
        // was never closed.
        QCOMPARE(DialogScript::current().boxes().size(), 1);
        QCOMPARE(DialogScript::current().boxes().first().title, QString("Backup Error"));
        QCOMPARE(DialogScript::current().open_boxes(), 1);
    }

    void real_runner_box_does_not_block()
    {
        // Without a runner set, show_message_nonblocking opens a real QMessageBox instead of
        // handing the message to the script.
        set_dialog_runner(nullptr);
        QWidget parent;
        parent.show();
        bool closed = false;
        show_message_nonblocking(MessageKind::Critical, &parent, "Title", "<b>x</b>", [&closed] { closed = true; });
        const QList<QMessageBox *> boxes = parent.findChildren<QMessageBox *>();
        // The script is put back before the first check. A failing check leaves the function at
        // once, and the tests after it would then open real dialogs.
        set_dialog_runner(&DialogScript::current());
        QCOMPARE(boxes.size(), 1);
        QMessageBox *box = boxes.first();
        QVERIFY(box->isVisible());
        // Window modality blocks input to the parent window only, and the call has already
        // returned while the box is still open.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // By default QMessageBox guesses the format and would show this text as a bold x. Plain
        // text keeps the tags visible, so an error message with angle brackets appears as it was
        // written.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QString("<b>x</b>"));
        QVERIFY(!closed);
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(closed);
        // The closed box must also be deleted. Otherwise it would remain a child of the window for
        // as long as the window lives, one more for each error shown.
        QTRY_VERIFY(parent.findChildren<QMessageBox *>().isEmpty());
    }
};

WC_TEST_MAIN(TestWindowControls)
#include "test_window_controls.moc"
