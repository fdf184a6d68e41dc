#include "backup_run_fixture.h"
#include "base/file_copy.h"
#include "base/logging.h"
#include "support/test_environment.h"

#include <stdexcept>

// A run broken off, by a stop or a failure: what it reports, the records it leaves and
// what the next run copies.
class TestBackupStop : public BackupRunFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setup_logging(); }

    void init() { make_run_folders(); }

    // A stop ends the run at the next file and drops a copy in progress unnamed. The run
    // reports no completion and takes back what its scan recorded, so no record claims a
    // copy it did not make, and the next start copies what it left.
    void stop_ends_the_run_at_the_next_file_data()
    {
        QTest::addColumn<QString>("stop_at");
        QTest::addColumn<int>("copied");  // by the stopped run
        QTest::newRow("start line, before the scan") << "start" << 0;
        QTest::newRow("between two files") << "first copy" << 1;
        QTest::newRow("during a copy") << "second read" << 1;
    }
    void stop_ends_the_run_at_the_next_file()
    {
        QFETCH(QString, stop_at);
        QFETCH(int, copied);
        const QStringList names{"a.txt", "b.txt", "c.txt"};
        const auto write_all = [&](const QByteArray &content, qint64 seconds) {
            for (int i = 0; i < names.size(); ++i) {
                fixture::write_file(source + "/" + names[i], content);
                fixture::set_times(source + "/" + names[i], seconds + i, 1);
            }
        };
        write_all("first", 1700000000);
        BackupWorker worker(settings);
        worker.initial_backup_complete = true;
        run_at(worker, 0);
        const RecordedFiles before = worker.file_mod_times();
        write_all("second", 1700000100);

        record(worker);
        int reads = 0;
        const auto stop = [&worker] { worker.request_stop(); };
        if (stop_at == "start")
            connect(&worker, &BackupWorker::status, this, stop, Qt::SingleShotConnection);
        else if (stop_at == "first copy")
            connect(&worker, &BackupWorker::backed_up, this, stop, Qt::SingleShotConnection);
        else
            set_copy_read_hook([&](const QString &) {
                if (++reads == 2)
                    stop();
            });
        QVERIFY_THROWS_EXCEPTION(CopyStopped, run_at(worker, 60));
        set_copy_read_hook({});
        QCOMPARE(events.filter("backed_up").size(), copied);
        QCOMPARE(events.filter("Backup completed").size(), 0);
        QCOMPARE(events.filter("notification").size(), 0);
        const QStringList stopped_run = fixture::files_below(folder_at(60));
        QCOMPARE(stopped_run.size(), copied);  // nothing of the copy dropped
        const RecordedFiles after = worker.file_mod_times();
        QCOMPARE(after.keys(), before.keys());
        for (auto record = before.cbegin(); record != before.cend(); ++record)
            QVERIFY(after.value(record.key()).time == record->time && after.value(record.key()).size == record->size);

        BackupWorker next(settings);
        QVERIFY(next.seed_from_backup_folder({source, backup}));
        record(next);
        run_at(next, 120);
        QStringList left = names;
        for (const QString &name : stopped_run)
            left.removeAll(name);
        QCOMPARE(fixture::files_below(folder_at(120)), left);
        for (const QString &name : names)
            QCOMPARE(fixture::read_file((left.contains(name) ? folder_at(120) : folder_at(60)) + "/" + name),
                     QByteArray("second"));
    }

    // Its second taken by an earlier run, a run waits for the clock's next second; a stop
    // cuts that wait short with the clock still in the taken second. The run ends there,
    // as at any other point: no folder named, no error, nothing recorded.
    void stop_during_the_wait_for_the_next_second()
    {
        fixture::write_file(folder_at(0) + "/a.txt", "earlier");
        fixture::write_file(source + "/a.txt", "new");
        BackupWorker worker(settings);
        record(worker);
        int stopped_waits = 0;
        worker.set_clock([this] { return start_time.addMSecs(300); },
                         [&](int) {
                             ++stopped_waits;
                             worker.request_stop();
                         });
        QVERIFY_THROWS_EXCEPTION(CopyStopped, worker.perform_backup());
        QCOMPARE(stopped_waits, 1);
        QVERIFY(events.isEmpty());
        QCOMPARE(list_timestamp_folders(backup), QStringList{folder_at(0)});
        QVERIFY(worker.file_mod_times().isEmpty());
    }

    void run_broken_off_takes_back_what_the_scan_recorded_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full") << true;
        QTest::newRow("incremental") << false;
    }

    void run_broken_off_takes_back_what_the_scan_recorded()
    {
        QFETCH(bool, full);
        for (const char *name : {"a.txt", "b.txt"})
            fixture::write_file(source + "/" + name);
        BackupWorker worker(settings);
        worker.need_full_backup = full;
        record(worker);
        // A failure outside the per-file steps, after the scan has recorded both files.
        connect(
            &worker, &BackupWorker::progress, this, [](int) { throw std::runtime_error("broken off"); },
            Qt::SingleShotConnection);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run_at(worker, 0));
        QCOMPARE(bool(worker.need_full_backup), full);
        QVERIFY(worker.file_mod_times().isEmpty());

        record(worker);
        run_at(worker, 60);
        QCOMPARE(events.filter("backed_up").size(), 2);
    }
};

WC_TEST_MAIN_CORE(TestBackupStop)
#include "test_backup_stop.moc"
