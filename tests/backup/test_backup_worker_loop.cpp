/*
 * Drives a real BackupWorker thread over a source folder holding one small file and checks how
 * requests, runs, the pause after an error and a stop act on each other. Worker signals reach the
 * tests in two ways: queued into a Recorder, which fills only while the test thread's event loop
 * turns, or directly into a RunGate, which can hold the worker's thread at a known point. The
 * table-driven test of full_backup_completed starts no thread and calls perform_backup itself.
 */
#include "backup/backup_worker.h"
#include "backup_fixture.h"
#include "base/file_copy.h"
#include "base/logging.h"
#include "support/test_environment.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <thread>

// A worker's reports as the test thread receives them, queued: read there, they never
// race the worker's thread. Made before the worker, so it outlives its last report.
class Recorder : public QObject {
public:
    void listen_to(BackupWorker &worker)
    {
        connect(
            &worker, &BackupWorker::status, this, [this](const QString &text) { statuses << text; },
            Qt::QueuedConnection);
        connect(
            &worker, &BackupWorker::error_occurred, this, [this](const QString &text) { errors << text; },
            Qt::QueuedConnection);
        connect(
            &worker, &QThread::finished, this, [this] { ++finished; }, Qt::QueuedConnection);
    }
    // Touched on the test thread alone, so these need no lock; a value is current only after
    // QTRY_*, qWait or processEvents has delivered the queued calls.
    QStringList statuses;
    QStringList errors;
    int finished = 0;
};

// The worker's thread: requests, runs, error pause and stop.
class TestBackupWorkerLoop : public QObject {
    Q_OBJECT

    QString root, source, backup;
    std::shared_ptr<SettingsMap> settings;

    // Holds the worker's thread inside its run at the start line until released.
    struct RunGate {
        // The worker releases "entered" once per held run, and the test releases "release" to let
        // that run go on.
        QSemaphore entered, release;
        // Counted on the worker's thread and read on the test's, hence atomic. Runs that are not
        // held count too.
        std::atomic<int> runs{0};
        void attach(BackupWorker &worker, int hold_runs)
        {
            // The direct connection makes the slot run on the emitting thread, so acquire() blocks
            // the worker. Queued, it would run on the test thread, where the worker object lives,
            // and block the test instead.
            QObject::connect(
                &worker, &BackupWorker::status, &worker,
                [this, hold_runs](const QString &text) {
                    if (!text.startsWith("Performing"))
                        return;
                    // With hold_runs 1, the first run gives 1 <= 1 and waits; the second gives 2
                    // <= 1 and passes straight through.
                    if (++runs <= hold_runs) {
                        entered.release();
                        release.acquire();
                    }
                },
                Qt::DirectConnection);
        }
    };

private slots:
    void initTestCase() { setup_logging(); }

    // The backup folder is only a path here: some tests put a plain file in its place, and one
    // checks that it never comes into being.
    void init()
    {
        root = TestEnvironment::current().make_folder("loop");
        source = root + "/src";
        backup = root + "/backup";
        fixture::write_file(source + "/a.txt");
        settings = std::make_shared<SettingsMap>(
            QVariantMap{{SOURCE_FOLDER_KEY, source}, {BACKUP_FOLDER_KEY, backup}, {NOTIFY_ON_BACKUP_KEY, true}});
    }

    void requests_while_idle_merge_into_one_run()
    {
        Recorder recorder;
        BackupWorker worker(settings);
        recorder.listen_to(worker);
        worker.request_backup();
        worker.request_backup();
        worker.request_backup();
        worker.start();
        QTRY_VERIFY(worker.initial_backup_complete);
        // Read without waiting, so the request must already be cleared when
        // initial_backup_complete turns true.
        QVERIFY(!worker.force_backup);
        QTest::qWait(1500);  // a second pass would have begun by now
        worker.stop();
        QVERIFY(!worker.isRunning());
        // The finished report is queued behind the worker's earlier ones, so once it arrives the
        // statuses counted next are complete.
        QTRY_COMPARE(recorder.finished, 1);
        QCOMPARE(recorder.statuses.filter("Performing").size(), 1);

        worker.stop();            // a second stop returns at once
        worker.request_backup();  // no effect once stopped
        QTest::qWait(50);
        QCOMPARE(recorder.finished, 1);
        QVERIFY(!worker.isRunning());
    }

    void request_during_a_run_leads_to_one_more_run()
    {
        BackupWorker worker(settings);
        RunGate gate;
        gate.attach(worker, 1);
        worker.request_backup();
        worker.start();
        QVERIFY(gate.entered.tryAcquire(1, 10000));
        worker.request_backup();  // the scan may already have passed the changed file
        gate.release.release();
        // The count rises at the start line, so 2 means only that the second run has begun; the
        // wait for force_backup to clear keeps stop() from breaking that run off.
        QTRY_COMPARE_WITH_TIMEOUT(gate.runs.load(), 2, 10000);
        QTRY_VERIFY(!worker.force_backup);
        worker.stop();
        QCOMPARE(gate.runs.load(), 2);
    }

    // Stopped during a run, the worker ends it at the next file without a completion or
    // an error; the request stays owed, for a worker that takes over.
    void stop_during_a_run_ends_it_at_the_next_file()
    {
        fixture::write_file(source + "/b.txt");
        Recorder recorder;
        BackupWorker worker(settings);
        RunGate gate;
        gate.attach(worker, 1);
        recorder.listen_to(worker);
        worker.request_backup();
        worker.start();
        QVERIFY(gate.entered.tryAcquire(1, 10000));

        std::atomic<bool> stopped{false};
        // stop() blocks until the worker's thread ends, and that thread waits at the gate. Called
        // from the test thread it would never return, as the release comes after it.
        std::thread stopper([&] {
            worker.stop();
            stopped = true;
        });
        // Time for the stop request to be made before the gate opens, and for a stop() that did
        // not wait to show itself.
        QTest::qWait(300);
        QVERIFY(!stopped);  // stop returns once the thread has ended
        gate.release.release();
        stopper.join();
        QVERIFY(!worker.isRunning());
        QTRY_COMPARE(recorder.finished, 1);
        QCOMPARE(recorder.statuses.filter("Performing").size(), 1);
        QCOMPARE(recorder.statuses.size(), 1);
        QVERIFY(recorder.errors.isEmpty());
        QVERIFY(worker.force_backup);
        QVERIFY(!worker.initial_backup_complete);
        QVERIFY(worker.file_mod_times().isEmpty());
        QVERIFY(fixture::files_below(backup).isEmpty());
    }

    void failed_run_is_reported_and_retried_after_the_pause()
    {
        fixture::write_file(backup, "a file where the backup folder must be");
        Recorder recorder;
        BackupWorker worker(settings);
        recorder.listen_to(worker);
        worker.request_backup();
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.errors.size(), 1, 10000);
        const QString error = recorder.errors.first();
        QVERIFY2(error.contains(backup) && error.contains("Not a directory"), qPrintable(error));
        // Being the first status, the error came with no "Performing" line before it: the run
        // failed ahead of its start line.
        QCOMPARE(recorder.statuses.first(), "Backup error: " + error);
        QVERIFY(worker.force_backup);  // the request stays for the retry
        QVERIFY(!worker.initial_backup_complete);

        // No new request follows, so the run that now succeeds can come only from the one still
        // held. The timeout has to outlast the pause.
        QFile::remove(backup);
        QTRY_VERIFY_WITH_TIMEOUT(worker.initial_backup_complete, 15000);
        worker.stop();
        QCOMPARE(fixture::files_below(backup).size(), 1);
        // Delivers reports still queued, so a second error would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.errors.size(), 1);
    }

    void full_backup_completed_names_the_folder_it_read_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("still_due");  // need_full_backup after the run
        QTest::newRow("full run") << "" << true << true << false;
        QTest::newRow("incremental run") << "" << false << false << false;
        QTest::newRow("another source folder chosen during the run") << "other source" << true << true << false;
        QTest::newRow("empty source folder") << "empty source" << true << true << false;
        // A missing source is no failure: nothing is thrown and the full backup is no longer due,
        // yet no completion is announced.
        QTest::newRow("missing source folder") << "missing source" << true << false << false;
        QTest::newRow("failed run") << "failure" << true << false << true;
    }

    // Called on the test thread, perform_backup lets its exception reach the catch below, and the
    // spy has its signals by the time the call returns.
    void full_backup_completed_names_the_folder_it_read()
    {
        QFETCH(QString, kind);
        QFETCH(bool, full);
        QFETCH(bool, completed);
        QFETCH(bool, still_due);
        if (kind == "empty source")
            QVERIFY(QFile::remove(source + "/a.txt"));
        else if (kind == "missing source")
            QVERIFY(QDir(source).removeRecursively());
        else if (kind == "failure")
            fixture::write_file(backup, "a file where the backup folder must be");
        else if (kind == "other source")
            set_copy_read_hook([this](const QString &) { settings->set_value(SOURCE_FOLDER_KEY, root + "/other"); });
        BackupWorker worker(settings);
        worker.need_full_backup = full;
        QSignalSpy spy(&worker, &BackupWorker::full_backup_completed);
        bool failed = false;
        try {
            worker.perform_backup();
        } catch (const std::exception &) {
            failed = true;
        }
        // Cleared after the catch, so a failed run too leaves no hook behind for later copies.
        set_copy_read_hook({});
        QCOMPARE(failed, kind == "failure");
        QCOMPARE(spy.size(), completed ? 1 : 0);
        // In the "other source" row the setting already names root/other by now, while the signal
        // must still carry the folder the run read.
        if (completed)
            QCOMPARE(spy.first().first().toString(), source);
        QCOMPARE(bool(worker.need_full_backup), still_due);
    }

    void replaced_settings_reach_the_running_worker()
    {
        BackupWorker worker(settings);
        worker.start();
        const QString other = root + "/other-backup";
        auto copy = std::make_shared<SettingsMap>(settings->snapshot());
        copy->set_value(BACKUP_FOLDER_KEY, other);
        // Handed over before the request, so the run it leads to must use the new folder; the map
        // the worker was built with is left unchanged.
        worker.set_config(copy);
        worker.request_backup();
        QTRY_VERIFY_WITH_TIMEOUT(worker.initial_backup_complete, 10000);
        worker.stop();
        QCOMPARE(fixture::files_below(other).size(), 1);
        QVERIFY(!QFile::exists(backup));
    }
};

WC_TEST_MAIN_CORE(TestBackupWorkerLoop)
#include "test_backup_worker_loop.moc"
