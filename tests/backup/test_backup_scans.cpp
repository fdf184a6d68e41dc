/*
 * Builds small file trees on disk, runs a BackupWorker over them and checks three results: the
 * entries returned, the modification times the worker remembers, and the lines it logs. A full
 * scan and a seeding walk both fill the remembered times, and a changed scan compares the disk
 * with them and updates them, so the order of calls on one worker decides what the next call
 * returns. Each test builds its own worker, so remembered times don't pass between tests. Log
 * checks count only the lines added after a starting count taken in the same test.
 */
#include "backup/backup_rules.h"
#include "backup/backup_worker.h"
#include "backup_fixture.h"
#include "base/logging.h"
#include "support/test_environment.h"

#include <QSignalSpy>

// The two scans and the seeding walk of the backup worker.
class TestBackupScans : public QObject {
    Q_OBJECT

    QString root, source, backup;
    std::shared_ptr<SettingsMap> settings;

    // Reads the members at the time of the call, so a test that reassigns backup after init()
    // passes the new path.
    FolderPair folders() const { return {source, backup}; }

    // Keeps the order of the scan. Tests that don't care about order sort the result, while others
    // rely on the last entry.
    static QStringList paths(const QList<ScanEntry> &entries)
    {
        QStringList result;
        for (const ScanEntry &entry : entries)
            result.append(entry.path());
        return result;
    }

    // Top-level and nested files, every temporary pattern, a hidden file, a FIFO,
    // links, and files at and above the size limit (sparse).
    void make_tree()
    {
        fixture::write_file(source + "/top.txt");
        fixture::write_file(source + "/.hidden");
        fixture::write_file(source + "/sub/deeper/nested.txt");
        for (const char *name : {"~$lock.docx", "a.tmp", "b.TEMP", "._meta", "Thumbs.db", "desktop.ini"})
            fixture::write_file(source + "/sub/" + name);
        fixture::make_fifo(source + "/pipe");
        // These two sit on either side of the limit: exactly MAX_FILE_SIZE is still listed, one
        // byte more is skipped. The size in the expected message, 104857601, is 100 * 1024 * 1024
        // + 1.
        fixture::make_sparse(source + "/exact.bin", MAX_FILE_SIZE);
        fixture::make_sparse(source + "/sub/huge.bin", MAX_FILE_SIZE + 1);
        // A link to a file is listed under its own path, a broken one only causes a log line, and
        // a link to a folder is not followed. If it were, nested.txt would appear a second time
        // under folder-link.
        QFile::link(source + "/top.txt", source + "/link.txt");
        QFile::link(source + "/missing", source + "/broken");
        QFile::link(source + "/sub", source + "/folder-link");
    }

private slots:
    void initTestCase() { setup_logging(); }

    // Qt Test runs this before each test function and each data row. The backup folder is only
    // named here, not created.
    void init()
    {
        root = TestEnvironment::current().make_folder("scans");
        source = root + "/src";
        QDir().mkpath(source);
        backup = root + "/backup";
        settings = std::make_shared<SettingsMap>(QVariantMap{{SOURCE_FOLDER_KEY, source}, {BACKUP_FOLDER_KEY, backup}});
    }

    void full_scan_lists_eligible_files_and_logs_the_rest()
    {
        make_tree();
        BackupWorker worker(settings);
        QSignalSpy statuses(&worker, &BackupWorker::status);
        const int before = fixture::log_count();
        const QList<ScanEntry> entries = worker.get_all_files(folders());

        QStringList listed = paths(entries);
        listed.sort();
        QCOMPARE(listed, QStringList({source + "/.hidden", source + "/exact.bin", source + "/link.txt",
                                      source + "/pipe", source + "/sub/deeper/nested.txt", source + "/top.txt"}));
        // Each folder's files before its sub-folders; folders joined from the source text.
        QCOMPARE(paths(entries).last(), source + "/sub/deeper/nested.txt");
        QCOMPARE(entries.last().folder, source + "/sub/deeper");
        QCOMPARE(entries.last().name, QString("nested.txt"));

        // The full scan also remembers the time of each file it lists. The count of 6 matches the
        // list above, so the oversized file and the broken link leave no record.
        QCOMPARE(worker.file_mod_times().keys().size(), 6);
        QCOMPARE(*worker.recorded_mod_time(source + "/top.txt"),
                 qint64(fixture::stat_of(source + "/top.txt").st_mtim.tv_sec) * 1000000000
                     + fixture::stat_of(source + "/top.txt").st_mtim.tv_nsec);

        const QStringList lines = fixture::log_since(before);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.filter(" - WARNING - Cannot access file: " + source + "/broken").size() == 1);
        QVERIFY(lines.filter(QString(" - WARNING - Skipping large file: %1/sub/huge.bin (104857601 bytes)").arg(source))
                    .size()
                == 1);
        // The window is told too; a file that cannot be read is the log's alone.
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses.first().first().toString(),
                 QString("Skipping large file: %1/sub/huge.bin (104857601 bytes)").arg(source));
    }

    void changed_scan_lists_files_with_another_time_or_unrecorded()
    {
        fixture::write_file(source + "/same.txt");
        fixture::write_file(source + "/newer.txt");
        fixture::write_file(source + "/older.txt");
        fixture::write_file(source + "/unrecorded.txt");
        fixture::write_file(source + "/epoch.txt");
        for (const char *name : {"same.txt", "newer.txt", "older.txt"})
            fixture::set_times(source + "/" + name, 1700000000, 500);
        // A time of zero with no record must still count as changed. A lookup that gave 0 for a
        // missing record would find the two equal and miss this file.
        fixture::set_times(source + "/epoch.txt", 0, 0);
        BackupWorker worker(settings);
        // The remembered time is in nanoseconds: 1700000000 * 1000000000 + 500. The cast to qint64
        // comes before the multiplication because the product doesn't fit in 32 bits.
        for (const char *name : {"same.txt", "newer.txt", "older.txt"})
            worker.record_mod_time(source + "/" + name, {qint64(1700000000) * 1000000000 + 500, 4, {}});
        fixture::set_times(source + "/newer.txt", 1700000000, 501);  // one nanosecond counts
        fixture::set_times(source + "/older.txt", 1600000000, 0);    // an older copy put back

        QStringList listed = paths(worker.get_changed_files(folders()));
        listed.sort();
        // An older time is new content too (a file moved in over it, a clock set back).
        QCOMPARE(listed, QStringList({source + "/epoch.txt", source + "/newer.txt", source + "/older.txt",
                                      source + "/unrecorded.txt"}));
        // The changed scan has stored the times it found, which is why the next one returns
        // nothing. The full scan ignores the records and still lists all five files.
        QCOMPARE(*worker.recorded_mod_time(source + "/newer.txt"), qint64(1700000000) * 1000000000 + 501);
        QCOMPARE(*worker.recorded_mod_time(source + "/older.txt"), qint64(1600000000) * 1000000000);
        QVERIFY(worker.get_changed_files(folders()).isEmpty());
        QCOMPARE(worker.get_all_files(folders()).size(), 5);
    }

    void scans_never_enter_the_backup_folder_data()
    {
        // Each value is appended to root, and all four lead to the same folder inside the source.
        // Comparing the texts alone would match only the first.
        QTest::addColumn<QString>("backup_setting");
        QTest::newRow("same spelling") << "/src/backups";
        QTest::newRow("trailing slash") << "/src/backups/";
        QTest::newRow("dot components") << "/src/./sub/../backups";
        QTest::newRow("through a link") << "/link-to-src/backups";
    }

    void scans_never_enter_the_backup_folder()
    {
        QFETCH(QString, backup_setting);
        fixture::write_file(source + "/keep.txt");
        fixture::write_file(source + "/backups/20250101_000000/keep.txt");
        // The row with dot components passes through sub/.., which the file system can resolve
        // only if sub exists.
        QDir().mkpath(source + "/sub");
        QFile::link(source, root + "/link-to-src");
        // The settings were filled in init() with the earlier path, so the new one reaches the
        // worker only through folders().
        backup = root + backup_setting;
        BackupWorker worker(settings);
        QCOMPARE(paths(worker.get_all_files(folders())), QStringList{source + "/keep.txt"});
        worker.record_current_mod_times(folders());
        QCOMPARE(worker.file_mod_times().keys(), QStringList{source + "/keep.txt"});
    }

    void folder_texts_are_used_as_given()
    {
        fixture::write_file(source + "/sub/a.txt");
        BackupWorker worker(settings);
        QCOMPARE(paths(worker.get_all_files({source + "/", backup})), QStringList{source + "/sub/a.txt"});
        QVERIFY(worker.get_all_files({QString(), backup}).isEmpty());  // no folder, never the current one
        // A missing source gives an empty list, not an entry with a failure reason.
        QVERIFY(worker.get_all_files({root + "/does-not-exist", backup}).isEmpty());
        QVERIFY(worker.get_all_files({source + "/sub/a.txt", backup}).isEmpty());  // a file is no folder
    }

    // Entries the walk meets but no copy can reach: each scan lists them, changed or not,
    // with the reason, and their files never; the seeding walk passes them over unsaid.
    void unreachable_entries_are_listed_with_why_data() { fixture::add_unreachable_entry_rows(); }

    void unreachable_entries_are_listed_with_why()
    {
        QFETCH(QByteArray, raw_name);
        QFETCH(bool, folder);
        QFETCH(QString, reason);
        const fixture::UnreachableEntry entry(source, raw_name, folder);
        const QString shown = entry.path();
        fixture::write_file(source + "/top.txt");
        BackupWorker worker(settings);

        const int before = fixture::log_count();
        const QList<ScanEntry> all = worker.get_all_files(folders());
        QCOMPARE(paths(all), QStringList({source + "/top.txt", shown}));
        QCOMPARE(all.last().failure, reason);
        QVERIFY(all.first().failure.isEmpty());
        // Two rounds show that an unreachable entry never becomes up to date: it returns with the
        // same reason each time. The file top.txt is absent because the full scan already
        // remembered its time.
        for (int scan = 0; scan < 2; ++scan) {
            const QList<ScanEntry> changed = worker.get_changed_files(folders());
            QCOMPARE(paths(changed), QStringList{shown});
            QCOMPARE(changed.first().failure, reason);
        }
        worker.record_current_mod_times(folders());
        QCOMPARE(fixture::log_since(before), QStringList());  // the runs say it, in the window
        QCOMPARE(worker.file_mod_times().keys(), QStringList{source + "/top.txt"});
    }

    // Read permission without execute lists a folder's names but opens none of its files:
    // the folder is unreachable as a whole, not a few files that cannot be read.
    void folder_without_search_permission_is_unreachable()
    {
        fixture::write_file(source + "/top.txt");
        fixture::write_file(source + "/closed/inside.txt");
        fixture::write_file(source + "/closed/deeper/more.txt");
        QVERIFY(QFile::setPermissions(source + "/closed", QFile::ReadOwner | QFile::WriteOwner));
        BackupWorker worker(settings);
        const int before = fixture::log_count();
        QList<ScanEntry> all;
        {
            // Root can enter a folder without execute permission, so the scan runs with that
            // override set aside. The inner block ends this before the permissions are put back.
            const fixture::OwnerPermissionsOnly as_owner;
            if (!as_owner.ok())
                QSKIP("cannot set aside root's permission overrides");
            all = worker.get_all_files(folders());
        }
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the folder closed.
        QVERIFY(QFile::setPermissions(source + "/closed", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(paths(all), QStringList({source + "/top.txt", source + "/closed"}));
        QCOMPARE(all.last().failure, QString("the folder cannot be read: Permission denied"));
        QCOMPARE(fixture::log_since(before), QStringList());
    }

    // A folder removed between its parent's listing and its own holds nothing to copy.
    void folder_gone_since_the_listing_is_no_failure()
    {
        fixture::write_file(source + "/top.txt");
        fixture::write_file(source + "/gone/inside.txt");
        // The folder really exists, so its parent's listing still names it. The hook then makes
        // its own listing fail with ENOENT, while 0 lets the other folders be read normally.
        set_folder_listing_hook([this](const QString &path) { return path == source + "/gone" ? ENOENT : 0; });
        BackupWorker worker(settings);
        const QList<ScanEntry> all = worker.get_all_files(folders());
        // Cleared before the comparison, since a failure there returns early and would leave a
        // hook that refers to this test's members.
        set_folder_listing_hook({});
        QCOMPARE(paths(all), QStringList{source + "/top.txt"});
    }

    void seeding_records_every_non_temporary_file()
    {
        make_tree();
        BackupWorker worker(settings);
        const int before = fixture::log_count();
        worker.record_current_mod_times(folders());
        QStringList recorded = worker.file_mod_times().keys();
        recorded.sort();
        // No size limit here: a large file is recorded, and the scans skip it anyway.
        QCOMPARE(recorded,
                 QStringList({source + "/.hidden", source + "/exact.bin", source + "/link.txt", source + "/pipe",
                              source + "/sub/deeper/nested.txt", source + "/sub/huge.bin", source + "/top.txt"}));
        const QStringList lines = fixture::log_since(before);
        // The broken link is the only line, logged here as an error where the full scan logs a
        // warning. The oversized file causes no message.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(" - ERROR - Error getting mtime for " + source + "/broken: No such file"),
                 qPrintable(lines.first()));
        // With every eligible file remembered by the seeding walk, the first changed scan has
        // nothing to list.
        QVERIFY(worker.get_changed_files(folders()).isEmpty());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, not a
// header.
WC_TEST_MAIN_CORE(TestBackupScans)
#include "test_backup_scans.moc"
