/*
 * Runs BackupWorker over real source and backup folders and checks what it signals, what it copies
 * and what it remembers for later runs. A test writes files, calls record so that events holds
 * just the coming run, then calls run_at or run_at_ms with an offset from start_time and reads
 * events and the folder named by folder_at. The worker keeps file times between runs, so a second
 * run on the same object is incremental, while a new worker with seed_from_backup_folder plays a
 * program start. Hooks for copy reading and folder listing stay set until replaced, so the tests
 * clear them before their checks.
 */
#include "backup_run_fixture.h"
#include "base/file_copy.h"
#include "base/logging.h"
#include "support/test_environment.h"

#include <stdexcept>
#include <unistd.h>

// One backup run (perform_backup) on the test thread, its signals in order and the
// copies it leaves.
class TestBackupRun : public BackupRunFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setup_logging(); }

    // Qt Test calls this before every test function and every data row. The tests rely on it to
    // leave an empty source and no timestamp folders: the run with nothing to copy checks exactly
    // that state.
    void init() { make_run_folders(); }

    void full_then_incremental_run()
    {
        fixture::write_file(source + "/top.txt", "top");
        fixture::write_file(source + "/.hidden", "hidden");
        fixture::write_file(source + "/sub/deeper/nested.txt", "nested");
        // This file takes part in nothing: the copies below do not include it, and the progress
        // steps of 33, 66 and 100 show that the total is three files, so it is left out before the
        // files are counted.
        fixture::write_file(source + "/sub/a.tmp", "temporary");
        QFile::setPermissions(source + "/top.txt", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        fixture::set_times(source + "/top.txt", 1700000000, 111111111);
        fixture::set_times(source + "/sub/deeper/nested.txt", 1700000001, 999999999);
        fixture::set_times(source + "/.hidden", 1600000000, 1);
        // The images are taken before the run, so the copies are compared with the state the files
        // had when it started, not with whatever the run might have left in the source.
        const fixture::FileImage top = fixture::image_of(source + "/top.txt");
        const fixture::FileImage hidden = fixture::image_of(source + "/.hidden");
        const fixture::FileImage nested = fixture::image_of(source + "/sub/deeper/nested.txt");

        BackupWorker worker(settings);
        worker.need_full_backup = true;
        // Without this no notification follows the run, and the list would end one event earlier.
        worker.initial_backup_complete = true;
        record(worker);
        run_at(worker, 0);

        const QString folder = folder_at(0);
        // The run itself clears the flag. That is why the second run below, on the same worker,
        // announces itself as incremental without any change here.
        QVERIFY(!worker.need_full_backup);
        // One opening status, a backed_up and a progress for three files (6), a closing status and
        // a notification make 9.
        QCOMPARE(events.size(), 9);
        QCOMPARE(events.first(), "status Performing full backup to " + folder);
        // The source folder's own files (in listing order) come before the sub-folder's.
        QCOMPARE(events.mid(1, 4).filter("backed_up").size(), 2);
        // Which of the two files comes first is up to the folder listing, so they are looked for
        // anywhere in events 1 to 4, while the progress positions are fixed. The "/./" comes from
        // the source's own relative folder, ".", being joined in as it stands; comparisons of
        // signal texts must spell it that way.
        QVERIFY(events.mid(1, 4).contains("backed_up " + source + "/top.txt -> " + folder + "/./top.txt"));
        QVERIFY(events.mid(1, 4).contains("backed_up " + source + "/.hidden -> " + folder + "/./.hidden"));
        QCOMPARE(events.at(2), QString("progress 33"));
        QCOMPARE(events.at(4), QString("progress 66"));
        QCOMPARE(events.at(5),
                 "backed_up " + source + "/sub/deeper/nested.txt -> " + folder + "/sub/deeper/nested.txt");
        QCOMPARE(events.at(6), QString("progress 100"));
        QCOMPARE(events.at(7), "status Backup completed successfully: " + folder);
        QCOMPARE(events.at(8), "notification Backup Complete. | Backup completed successfully: " + folder);

        QCOMPARE(fixture::files_below(folder), QStringList({".hidden", "sub/deeper/nested.txt", "top.txt"}));
        QVERIFY(fixture::same_image(top, fixture::image_of(folder + "/top.txt")));
        QVERIFY(fixture::same_image(hidden, fixture::image_of(folder + "/.hidden")));
        QVERIFY(fixture::same_image(nested, fixture::image_of(folder + "/sub/deeper/nested.txt")));

        // Both size (6 to 15 bytes) and time change here, and the other two files stay as they
        // were, so the next run has exactly one file to copy.
        fixture::write_file(source + "/sub/deeper/nested.txt", "nested, changed");
        fixture::set_times(source + "/sub/deeper/nested.txt", 1700000100, 5);
        const fixture::FileImage changed = fixture::image_of(source + "/sub/deeper/nested.txt");
        // The list is compared as a whole below, so the first run's events must be out of it.
        record(worker);
        run_at(worker, 60);
        const QString second = folder_at(60);
        QCOMPARE(events,
                 QStringList({"status Performing incremental backup to " + second,
                              "backed_up " + source + "/sub/deeper/nested.txt -> " + second + "/sub/deeper/nested.txt",
                              "progress 100", "status Backup completed successfully: " + second,
                              "notification Backup Complete. | Backup completed successfully: " + second}));
        QCOMPARE(fixture::files_below(second), QStringList{"sub/deeper/nested.txt"});
        QVERIFY(fixture::same_image(changed, fixture::image_of(second + "/sub/deeper/nested.txt")));
        QCOMPARE(fixture::read_file(folder + "/sub/deeper/nested.txt"), QByteArray("nested"));  // earlier version kept
    }

    void run_with_nothing_to_copy_leaves_no_folder()
    {
        BackupWorker worker(settings);
        record(worker);
        run_at(worker, 0);
        // The folder's name is announced before the run knows whether anything needs a copy, so
        // this status does not mean that the folder exists afterwards.
        QCOMPARE(events, QStringList({"status Performing incremental backup to " + folder_at(0),
                                      "status No files need backup"}));
        QVERIFY(list_timestamp_folders(backup).isEmpty());
        QVERIFY(QFileInfo(backup).isDir());
    }

    void failed_copy_is_copied_by_the_next_run()
    {
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            fixture::write_file(source + "/" + name, name);
        BackupWorker worker(settings);
        record(worker);
        // A folder standing where b.txt's copy must go, put there once the run made its folder.
        const QString blocked = folder_at(0) + "/./b.txt";
        // Worker and test share one thread, so the handler runs inside the emit, before the first
        // file is copied. Created earlier, the folder of this run would already exist and the run
        // would have to take another name.
        connect(&worker, &BackupWorker::status, this, [&](const QString &text) {
            if (text.startsWith("Performing"))
                QDir().mkpath(blocked);
        });
        run_at(worker, 0);

        QCOMPARE(events.filter("backed_up").size(), 2);
        const QStringList failures = events.filter("status Failed to backup " + source + "/b.txt, ");
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains("Is a directory"), qPrintable(failures.first()));
        // A failed file moves the progress like a copied one: three files give 1/3, 2/3 and 3/3,
        // cut to 33, 66 and 100.
        QCOMPARE(events.filter("progress"), QStringList({"progress 33", "progress 66", "progress 100"}));
        QCOMPARE(events.last(), "status Backup completed with 1 errors to " + folder_at(0));
        // A failed copy leaves no recorded time. This is what makes the next run list b.txt again;
        // recording it would lose the file until its next edit.
        QVERIFY(!worker.recorded_mod_time(source + "/b.txt"));
        QVERIFY(worker.recorded_mod_time(source + "/a.txt"));

        record(worker);
        // The status handler is still connected, but blocked names the first run's folder, so
        // nothing stands in the way of b.txt's copy in the new one.
        run_at(worker, 60);
        QCOMPARE(events.filter("backed_up"),
                 QStringList{"backed_up " + source + "/b.txt -> " + folder_at(60) + "/./b.txt"});
        QCOMPARE(fixture::read_file(folder_at(60) + "/b.txt"), QByteArray("b.txt"));
    }

    void special_files_fail_alone()
    {
        fixture::write_file(source + "/a.txt");
        // Opening a FIFO for reading blocks until a writer appears, and there is none here, so a
        // copy that merely tried to open it would hang the test.
        fixture::make_fifo(source + "/pipe");
        BackupWorker worker(settings);
        worker.need_full_backup = true;
        record(worker);
        run_at(worker, 0);  // returns: the FIFO is never opened for reading
        const QStringList failures = events.filter("status Failed to backup " + source + "/pipe, Not a regular file");
        QCOMPARE(failures.size(), 1);
        QCOMPARE(events.filter("backed_up").size(), 1);
        QCOMPARE(fixture::files_below(folder_at(0)), QStringList{"a.txt"});

        // Unchanged since, it is not listed again: the next incremental run has nothing to do.
        record(worker);
        // This differs from the failed copy of a regular file, which stays due until it succeeds.
        // The FIFO's state counts as dealt with although it has no copy; otherwise the same
        // failure would come back with every run.
        run_at(worker, 60);
        QVERIFY(events.filter("Failed to backup").isEmpty());
        QVERIFY(events.contains("status No files need backup"));
    }

    // Its texts name the backup folder, not the timestamp folder that is gone.
    void run_where_every_copy_fails_leaves_no_folder()
    {
        fixture::make_fifo(source + "/pipe");
        BackupWorker worker(settings);
        // Needed for the notification checked below: for a first run the last two events would be
        // the progress and the closing status.
        worker.initial_backup_complete = true;
        record(worker);
        run_at(worker, 0);
        // The opening status, which still names a timestamp folder, is left out; just the two
        // closing texts are compared.
        QCOMPARE(
            events.mid(events.size() - 2),
            QStringList({"status Backup completed with 1 errors to " + backup,
                         "notification Backup Completed with Errors | Backup completed with 1 errors to " + backup}));
        QVERIFY(list_timestamp_folders(backup).isEmpty());
    }

    // An entry that no copy can reach fails every run that meets it, changed or not, and
    // the result and the notification count it.
    void unreachable_entry_fails_every_run_data() { fixture::add_unreachable_entry_rows(); }
    void unreachable_entry_fails_every_run()
    {
        QFETCH(QByteArray, raw_name);
        QFETCH(bool, folder);
        QFETCH(QString, reason);
        // Below a.txt's folder, so the walk meets it after a.txt.
        QDir().mkpath(source + "/sub");
        const fixture::UnreachableEntry unreachable(source + "/sub", raw_name, folder);
        const QString entry = unreachable.path();
        // Two entries make up the run, the copied file and the unreachable one, so the progress
        // goes 1/2 = 50 and then 100.
        fixture::write_file(source + "/a.txt");
        BackupWorker worker(settings);
        worker.initial_backup_complete = true;
        record(worker);
        run_at(worker, 0);
        const QString failure = "status Failed to backup " + entry + ", " + reason;
        const QString result = "Backup completed with 1 errors to " + folder_at(0);
        QCOMPARE(events, QStringList({"status Performing incremental backup to " + folder_at(0),
                                      "backed_up " + source + "/a.txt -> " + folder_at(0) + "/./a.txt", "progress 50",
                                      failure, "progress 100", "status " + result,
                                      "notification Backup Completed with Errors | " + result}));

        record(worker);
        // Now a.txt is recorded and unchanged, which leaves the unreachable entry as the only one,
        // and the progress jumps straight to 100. Unlike the FIFO it is not remembered as dealt
        // with.
        run_at(worker, 60);
        const QString again = "Backup completed with 1 errors to " + backup;  // nothing copied: no folder
        QCOMPARE(events,
                 QStringList({"status Performing incremental backup to " + folder_at(60), failure, "progress 100",
                              "status " + again, "notification Backup Completed with Errors | " + again}));
        QVERIFY(!QFile::exists(folder_at(60)));
    }

    // Valid UTF-8 of any length is a name like any other: copied, not reported, and found
    // as the current copy by the next start.
    void names_in_utf8_are_copied_data()
    {
        QTest::addColumn<QByteArray>("raw_name");
        QTest::addColumn<bool>("folder");
        // The rows cover UTF-8 sequences of two bytes (accent), three (CJK and U+FEFF) and four
        // (emoji); the last takes a surrogate pair in a QString.
        QTest::newRow("accent") << QByteArray("caf\xc3\xa9.txt") << false;
        QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80.txt") << false;
        QTest::newRow("CJK folder") << QByteArray("\xe4\xb8\xad\xe6\x96\x87") << true;
        // U+FEFF first, which a decoder may take for a byte-order mark and drop.
        QTest::newRow("U+FEFF first") << QByteArray("\xef\xbb\xbflist.csv") << false;
        // A hex escape in C++ swallows all hex digits that follow it. "notes" and "list" start
        // with letters beyond f; a name such as "data" right after the escape would need a split
        // literal.
        QTest::newRow("U+FEFF first, folder") << QByteArray("\xef\xbb\xbfnotes") << true;
    }

    void names_in_utf8_are_copied()
    {
        QFETCH(QByteArray, raw_name);
        QFETCH(bool, folder);
        const fixture::RawEntry entry(source, raw_name, folder);
        BackupWorker worker(settings);
        record(worker);
        run_at(worker, 0);
        // The path is put together from the raw bytes, so the check does not go through Qt's
        // decoding of the name, which is the very thing under test. For a folder row the file to
        // look for is the one inside it.
        const QByteArray copy = QFile::encodeName(folder_at(0)) + "/" + raw_name + (folder ? "/inside.txt" : "");
        // The result is stored rather than checked here, because a failing QVERIFY returns at once
        // and would skip the removal of the copy below.
        const bool copied = ::access(copy.constData(), F_OK) == 0;
        BackupWorker next(settings);
        next.set_file_time_tick(1);  // the copy made well after its file's time
        // Must come before the unlink: the new worker looks for the copy on disk, and with the
        // copy gone it would rightly report the file as left to copy.
        const bool left_to_copy = next.seed_from_backup_folder({source, backup});
        ::unlink(copy.constData());  // Qt's removal of the test folder cannot spell every such name
        // rmdir takes only an empty folder, so the file inside has to be unlinked first.
        if (folder)
            ::rmdir(QByteArray(QFile::encodeName(folder_at(0)) + "/" + raw_name).constData());
        QCOMPARE(events.last(), "status Backup completed successfully: " + folder_at(0));
        QVERIFY(copied);
        QVERIFY(!left_to_copy);
    }

    // Passed over without a failure, yet the window says why the file has no copy.
    void large_file_is_passed_over_in_the_window()
    {
        const QString large = source + "/video.mp4";
        fixture::make_sparse(large, 110 * 1000 * 1000);
        BackupWorker worker(settings);
        // The large file is not remembered as dealt with in silence: the second run gives the same
        // line again. No progress and no error appear, since the file does not count among those
        // to copy.
        for (int later : {0, 60}) {
            record(worker);
            run_at(worker, later);
            QCOMPARE(events, QStringList({"status Performing incremental backup to " + folder_at(later),
                                          "status Skipping large file: " + large + " (110000000 bytes)",
                                          "status No files need backup"}));
        }
        fixture::write_file(source + "/a.txt");
        record(worker);
        run_at(worker, 120);
        QCOMPARE(events.filter("Skipping large file").size(), 1);
        // The passed-over file adds no error to the result, even in a run that copies something
        // else.
        QCOMPARE(events.last(), "status Backup completed successfully: " + folder_at(120));
    }

    void file_changed_during_its_copy_is_copied_again()
    {
        fixture::write_file(source + "/a.txt", "first");
        // A fixed time makes the rewrite below exactly 1 ns newer, so the two states differ by
        // time as well as by size.
        fixture::set_times(source + "/a.txt", 1700000000, 0);
        BackupWorker worker(settings);
        record(worker);
        // Runs between the copy and the recording of the file's time.
        connect(
            &worker, &BackupWorker::backed_up, this,
            [&](const QString &from, const QString &) {
                // The run must record the time of the state it copied. If it read the time again
                // after this point, it would record "second" as backed up while the folder holds
                // "first", and the next run would pass the file over. The connection is
                // single-shot so that the second run's copy is not followed by another rewrite.
                fixture::write_file(from, "second");
                fixture::set_times(from, 1700000000, 1);
            },
            Qt::SingleShotConnection);
        run_at(worker, 0);
        record(worker);
        run_at(worker, 60);
        QCOMPARE(events.filter("backed_up").size(), 1);
        QCOMPARE(fixture::read_file(folder_at(60) + "/a.txt"), QByteArray("second"));
    }

    // A file copied once is not copied again until it changes, however recent its time.
    void one_change_gives_one_version_data()
    {
        QTest::addColumn<qint64>("time_ms");  // the file's time against the run's clock
        QTest::newRow("saved just before the run") << qint64(-500);
        QTest::newRow("saved a day before") << qint64(-86400000);
        QTest::newRow("time ahead of the clock") << qint64(3600000);
    }
    void one_change_gives_one_version()
    {
        QFETCH(qint64, time_ms);
        const qint64 time = start_time.toMSecsSinceEpoch() + time_ms;
        fixture::write_file(source + "/a.txt", "saved");
        // Splits milliseconds into seconds and nanoseconds. For -500 and a start on a whole second
        // this gives the second before the start and 500,000,001 ns. The added 1 keeps the other
        // two rows off a whole second, whose fraction would otherwise be 0.
        fixture::set_times(source + "/a.txt", time / 1000, long(time % 1000) * 1000000 + 1);
        BackupWorker worker(settings);
        record(worker);
        run_at(worker, 0);
        QCOMPARE(events.filter("backed_up").size(), 1);
        for (int later : {1, 60}) {
            record(worker);
            run_at(worker, later);
            QCOMPARE(events.last(), QString("status No files need backup"));
        }
    }

    // A file whose time lies far ahead of the clock (from a device with a fast clock) is
    // compared once with its copy, not at every run: once the clean-up removed that copy,
    // the file would count as changed and be copied again.
    void time_ahead_of_the_clock_is_not_copied_again_after_the_clean_up()
    {
        const qint64 ahead = start_time.toSecsSinceEpoch() + 86400;
        fixture::write_file(source + "/ahead.txt", "from the camera");
        fixture::set_times(source + "/ahead.txt", ahead, 5);
        BackupWorker worker(settings);
        int copies = 0;
        // These are 53 runs for 50 kept folders. Run 50 makes the 51st folder, so its clean-up
        // removes folder_at(0), and runs 51 and 52 then meet ahead.txt without its copy.
        for (int run = 0; run <= 52; ++run) {
            // A new version in every run makes each run leave a folder. Without it the later runs
            // would have nothing to copy, and the clean-up would never reach the first folder.
            fixture::write_file(source + "/a.txt", "v" + QByteArray::number(run));
            fixture::set_times(source + "/a.txt", 1700000000 + run, 1);
            record(worker);
            run_at(worker, run);
            copies += events.filter("ahead.txt").size();
        }
        QVERIFY(!QFile::exists(folder_at(0)));  // the folder of its only copy is gone
        QCOMPARE(copies, 1);
    }

    // Where the file system's clock steps in whole seconds, a second write just after the
    // copy may keep the time and size: the next run compares the file with its copy.
    void write_within_a_tick_of_the_copy_is_copied_data()
    {
        QTest::addColumn<QByteArray>("second_write");
        // "again" has the 5 bytes of "first", so with the time put back only the content tells
        // them apart; "second" has 6.
        QTest::newRow("same size") << QByteArray("again");
        QTest::newRow("other size") << QByteArray("second");
    }
    void write_within_a_tick_of_the_copy_is_copied()
    {
        QFETCH(QByteArray, second_write);
        const qint64 seconds = start_time.toSecsSinceEpoch();
        fixture::write_file(source + "/recent.txt", "first");
        fixture::write_file(source + "/old.txt", "old");
        // With the tick of 2 s set below, recent.txt at 1 s before the run lies within it and
        // old.txt at 3 s lies outside. Only the first can still be rewritten without a new time.
        fixture::set_times(source + "/recent.txt", seconds - 1, 0);
        fixture::set_times(source + "/old.txt", seconds - 3, 0);
        BackupWorker worker(settings);
        worker.set_file_time_tick(2'000'000'000);
        run_at(worker, 0);
        fixture::write_file(source + "/recent.txt", second_write);
        // Puts back the time the first copy was made from, as a clock with coarse steps would give
        // it.
        fixture::set_times(source + "/recent.txt", seconds - 1, 0);

        record(worker);
        run_at(worker, 60);
        QCOMPARE(events.filter("backed_up"),
                 QStringList{"backed_up " + source + "/recent.txt -> " + folder_at(60) + "/./recent.txt"});
        QCOMPARE(fixture::read_file(folder_at(60) + "/recent.txt"), second_write);
        QCOMPARE(fixture::read_file(folder_at(0) + "/recent.txt"), QByteArray("first"));
        record(worker);
        // By now the time is two minutes old, and the copy from the second run matches the file,
        // so the comparison must come to an end here rather than add further versions.
        run_at(worker, 120);
        QCOMPARE(events.last(), QString("status No files need backup"));
    }

    // A run that finds the file as copied while its time is still within a tick of the
    // clock keeps comparing it: a write just after that run may keep the time too.
    void write_after_a_run_within_the_tick_is_copied()
    {
        const qint64 seconds = start_time.toSecsSinceEpoch();
        fixture::write_file(source + "/recent.txt", "first");
        fixture::set_times(source + "/recent.txt", seconds - 1, 0);
        BackupWorker worker(settings);
        worker.set_file_time_tick(2'000'000'000);
        run_at(worker, 0);
        record(worker);
        // At 500 ms the file's time is 1.5 s old, still inside the 2 s tick. If this run, finding
        // nothing to copy, settled the file for good, the rewrite below with equal size and time
        // would be missed.
        run_at_ms(worker, 500);
        QCOMPARE(events.last(), QString("status No files need backup"));
        fixture::write_file(source + "/recent.txt", "again");
        fixture::set_times(source + "/recent.txt", seconds - 1, 0);

        record(worker);
        run_at(worker, 60);
        QCOMPARE(events.filter("backed_up").size(), 1);
        QCOMPARE(fixture::read_file(folder_at(60) + "/recent.txt"), QByteArray("again"));
    }

    // A file rewritten at every read fails for this run, leaves no copy, and the next
    // run copies it.
    void file_that_keeps_changing_is_copied_by_the_next_run()
    {
        // All versions from v0 to v3 are 2 bytes long, so the change during the copy cannot be
        // noticed by size.
        fixture::write_file(source + "/busy.txt", "v0");
        fixture::write_file(source + "/calm.txt", "calm");
        BackupWorker worker(settings);
        record(worker);
        int writes = 0;
        set_copy_read_hook([&](const QString &path) {
            if (path.endsWith("busy.txt"))
                fixture::write_file(path, "v" + QByteArray::number(++writes));
        });
        run_at(worker, 0);
        // The hook refers to the local counter and would go on rewriting the file, so it has to go
        // before the second run and before any check that may return early.
        set_copy_read_hook({});
        const QString busy = source + "/busy.txt";
        QCOMPARE(events.filter("Failed to backup"),
                 QStringList{"status Failed to backup " + busy + ", '" + busy + "' changed while it was being copied"});
        // The failed copy leaves nothing under its name, not even a partial file, which a later
        // start could take for a version.
        QCOMPARE(fixture::files_below(folder_at(0)), QStringList{"calm.txt"});
        QCOMPARE(events.last(), "status Backup completed with 1 errors to " + folder_at(0));

        record(worker);
        run_at(worker, 60);
        QCOMPARE(events.filter("backed_up"), QStringList{"backed_up " + busy + " -> " + folder_at(60) + "/./busy.txt"});
        // The first run read the file three times before giving up, and each read wrote a new
        // version, hence v3. A different number of attempts in the copy changes this expected
        // value.
        QCOMPARE(fixture::read_file(folder_at(60) + "/busy.txt"), QByteArray("v3"));
    }

    // Each entry: "folder <seconds>" or "file <seconds>", relative to start_time.
    void run_names_follow_the_order_of_runs_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("clock_ms");
        QTest::addColumn<int>("named_at");  // seconds
        QTest::addColumn<QList<int>>("expected_waits");
        QTest::newRow("a free second") << QStringList{"folder -60"} << 300 << 0 << QList<int>{};
        // The clock stands at 300 ms into a second whose name is taken, so the run waits the
        // remaining 1000 - 300 = 700 ms and takes the next name.
        QTest::newRow("second taken by an earlier run: waits for the next")
            << QStringList{"folder -60", "folder 0"} << 300 << 1 << QList<int>{700};
        // Names must sort after the newest run, here 3600 s ahead. Waiting for the clock to get
        // there would take an hour, so the name is simply the newest plus one second, with no
        // wait.
        QTest::newRow("clock set back: just after the newest run")
            << QStringList{"folder 3600", "folder 10"} << 300 << 3601 << QList<int>{};
        // A regular file is no run, so the newest run is still 3600. The first name after it,
        // 3601, is occupied, and the search goes on to 3602.
        QTest::newRow("something else at the next name is passed")
            << QStringList{"folder 3600", "file 3601"} << 300 << 3602 << QList<int>{};
        QTest::newRow("something else at the clock's own second")
            << QStringList{"file 0"} << 300 << 1 << QList<int>{700};
    }
    void run_names_follow_the_order_of_runs()
    {
        QFETCH(QStringList, existing);
        QFETCH(int, clock_ms);
        QFETCH(int, named_at);
        QFETCH(QList<int>, expected_waits);
        for (const QString &entry : existing) {
            const QString path = folder_at(entry.section(' ', 1).toInt());
            // A "folder" entry becomes a run holding a.txt, a "file" entry a regular file standing
            // at the timestamp name itself. Both hold "earlier", so the last loop can tell that
            // the new run overwrote neither.
            fixture::write_file(entry.startsWith("folder") ? path + "/a.txt" : path, "earlier");
        }
        fixture::write_file(source + "/a.txt", "new");
        BackupWorker worker(settings);
        record(worker);
        run_at_ms(worker, clock_ms);
        QCOMPARE(events.first(), "status Performing incremental backup to " + folder_at(named_at));
        QCOMPARE(waits, expected_waits);
        QCOMPARE(fixture::read_file(folder_at(named_at) + "/a.txt"), QByteArray("new"));
        for (const QString &entry : existing) {
            const QString path = folder_at(entry.section(' ', 1).toInt());
            QCOMPARE(fixture::read_file(entry.startsWith("folder") ? path + "/a.txt" : path), QByteArray("earlier"));
        }
    }

    // Runs a third of a second apart, then the clock set back an hour: the 50 folders kept
    // hold the 50 last versions, oldest name first.
    void quick_runs_and_a_clock_set_back_keep_the_last_versions()
    {
        BackupWorker worker(settings);
        qint64 clock_ms = 0;
        for (int run = 1; run <= 56; ++run) {
            fixture::write_file(source + "/a.txt", "v" + QByteArray::number(run));
            fixture::set_times(source + "/a.txt", 1700000000 + run, 1);
            // Named by the clock alone, the runs from here on would sort before the first 29, and
            // a clean-up that removes the smallest names would delete the newest versions.
            if (run == 30)
                clock_ms -= 3600 * 1000;
            run_at_ms(worker, clock_ms);
            clock_ms += 333;
        }
        const QStringList kept = list_timestamp_folders(backup);
        QCOMPARE(kept.size(), 50);
        // Of 56 versions the last 50 remain, v7 to v56. The list is oldest first, so index 0 holds
        // v7 and index 49 holds v56.
        for (int i = 0; i < kept.size(); ++i)
            QCOMPARE(fixture::read_file(kept.at(i) + "/a.txt"), "v" + QByteArray::number(i + 7));
    }

    void notification_needs_an_earlier_run_and_the_setting_data()
    {
        QTest::addColumn<bool>("initial_complete");
        QTest::addColumn<QVariant>("notify");
        QTest::addColumn<bool>("notified");
        QTest::newRow("first run of a new worker") << false << QVariant(true) << false;
        QTest::newRow("setting on") << true << QVariant(true) << true;
        QTest::newRow("setting off") << true << QVariant(false) << false;
        // An invalid QVariant stands for a key that is not in the settings at all, and a missing
        // key counts as on.
        QTest::newRow("setting absent") << true << QVariant() << true;
    }

    void notification_needs_an_earlier_run_and_the_setting()
    {
        QFETCH(bool, initial_complete);
        QFETCH(QVariant, notify);
        QFETCH(bool, notified);
        // The key is taken out first so that the "absent" row really runs without it, whatever the
        // fixture's settings hold.
        QVariantMap values = settings->snapshot();
        values.remove(NOTIFY_ON_BACKUP_KEY);
        if (notify.isValid())
            values.insert(NOTIFY_ON_BACKUP_KEY, notify);
        settings->replace(values);
        fixture::write_file(source + "/a.txt");
        BackupWorker worker(settings);
        worker.initial_backup_complete = initial_complete;
        record(worker);
        run_at(worker, 0);
        QCOMPARE(events.filter("notification").size(), notified ? 1 : 0);
    }

    void settings_saved_during_the_run_decide_its_notification()
    {
        fixture::write_file(source + "/a.txt");
        BackupWorker worker(settings);
        worker.initial_backup_complete = true;
        record(worker);
        // The user turns notifications off and saves while the run copies.
        connect(&worker, &BackupWorker::backed_up, this, [&] {
            // A new map is handed over and the old one stays as it was, so the notification is
            // left out only if the run asks the configuration given by set_config at its end, not
            // one it held on to at the start.
            auto saved = std::make_shared<SettingsMap>(settings->snapshot());
            saved->set_value(NOTIFY_ON_BACKUP_KEY, false);
            worker.set_config(saved);
        });
        run_at(worker, 0);
        QCOMPARE(events.last(), "status Backup completed successfully: " + folder_at(0));
    }

    void progress_is_the_whole_number_part_of_the_share()
    {
        // Exactly 100 files make the index plus one the expected percentage, apart from rounding:
        // progress.at(29) belongs to the 30th file and is 30.
        for (int i = 0; i < 100; ++i)
            fixture::write_file(QString("%1/f%2.txt").arg(source).arg(i, 3, 10, QChar('0')));
        BackupWorker worker(settings);
        record(worker);
        run_at(worker, 0);
        const QStringList progress = events.filter("progress ");
        QCOMPARE(progress.size(), 100);
        // The value depends on dividing first in floating point and then cutting. Whole-number
        // arithmetic, 29 * 100 / 100, would give 29 and fail here.
        QCOMPARE(progress.at(28), QString("progress 28"));  // 29 / 100 * 100 lies just below 29
        QCOMPARE(progress.at(56), QString("progress 56"));  // 57 / 100 * 100 too
        QCOMPARE(progress.at(29), QString("progress 30"));
        QCOMPARE(progress.last(), QString("progress 100"));
    }

    void bad_folder_settings_fail_the_run_data()
    {
        QTest::addColumn<QString>("backup_setting");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty text") << ""
                                    << "No backup folder is set";
        QTest::newRow("a regular file") << "/file"
                                        << "/file";
        QTest::newRow("below a regular file") << "/file/backups"
                                              << "/file";
    }

    void bad_folder_settings_fail_the_run()
    {
        QFETCH(QString, backup_setting);
        QFETCH(QString, message);
        fixture::write_file(root + "/file", "not a folder");
        fixture::write_file(source + "/a.txt");
        // For the empty row the setting must be an empty text; root joined with it would be root
        // itself, a perfectly usable folder.
        settings->set_value(BACKUP_FOLDER_KEY, backup_setting.isEmpty() ? QString() : root + backup_setting);
        BackupWorker worker(settings);
        record(worker);
        // An empty path taken as relative would lead to the current folder, so its entries are
        // compared before and after.
        const QStringList cwd_before = QDir().entryList();
        try {
            run_at(worker, 0);
            QFAIL("the run went on");
        } catch (const std::runtime_error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(message), error.what());
        }
        // The folder is checked before the opening status is sent, so a run that throws has
        // announced nothing.
        QVERIFY(events.isEmpty());
        QCOMPARE(QDir().entryList(), cwd_before);  // nothing made in the current folder
        QCOMPARE(fixture::read_file(root + "/file"), QByteArray("not a folder"));
    }

    // A source that cannot be read is no empty one: its files have no copy.
    void source_that_cannot_be_read_fails_the_run_data()
    {
        QTest::addColumn<int>("error");       // of the source's listing
        QTest::addColumn<QString>("reason");  // empty: nothing to copy, nothing failed
        QTest::newRow("no permission") << EACCES << "the folder cannot be read: Permission denied";
        QTest::newRow("missing") << ENOENT << QString();
        QTest::newRow("no folder") << ENOTDIR << QString();
    }

    void source_that_cannot_be_read_fails_the_run()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        fixture::write_file(source + "/a.txt");
        // The error is given to the listing of the source alone; 0 lets other folders be read as
        // usual. Taking away permissions instead would have no effect when the tests run as root.
        set_folder_listing_hook([this, error](const QString &path) { return path == source ? error : 0; });
        BackupWorker worker(settings);
        worker.initial_backup_complete = true;
        worker.need_full_backup = true;
        record(worker);
        run_at(worker, 0);
        // A program start meets the same error while the hook is still set, and has to judge it as
        // the run did: unreadable means there is work left, missing means there is none.
        BackupWorker started(settings);
        const bool start_runs = started.seed_from_backup_folder({source, backup});
        set_folder_listing_hook({});
        if (reason.isEmpty()) {
            QCOMPARE(events.last(), QString("status No files need backup"));
            QVERIFY(!start_runs);
            return;
        }
        const QString result = "Backup completed with 1 errors to " + backup;
        // The source itself is the one failed entry, so it is named in the failure and brings the
        // progress to 100.
        QCOMPARE(events, QStringList({"status Performing full backup to " + folder_at(0),
                                      "status Failed to backup " + source + ", " + reason, "progress 100",
                                      "status " + result, "notification Backup Completed with Errors | " + result}));
        QVERIFY(start_runs);  // the start leaves it to a run, which says it
    }

    void empty_source_text_is_no_folder()
    {
        // A bait: if the empty source were taken as a relative path, it would mean the current
        // folder, and this file would be copied.
        fixture::write_file(root + "/cwd/would-be-copied.txt");
        const QString previous = QDir::currentPath();
        QDir::setCurrent(root + "/cwd");
        settings->set_value(SOURCE_FOLDER_KEY, QString());
        BackupWorker worker(settings);
        worker.need_full_backup = true;
        record(worker);
        run_at(worker, 0);
        // Put back before the check, since a failing QCOMPARE returns and would leave later tests
        // in this folder.
        QDir::setCurrent(previous);
        QCOMPARE(events.last(), QString("status No files need backup"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included after it;
// it needs the full class definition and cannot be compiled on its own.
WC_TEST_MAIN_CORE(TestBackupRun)
#include "test_backup_run.moc"
