#include "backup/backup_worker.h"
#include "backup/timestamp_folders.h"
#include "backup_fixture.h"
#include "base/logging.h"
#include "support/test_environment.h"

// Keeping the backup folder to its newest timestamp folders.
class TestBackupCleanup : public QObject {
    Q_OBJECT

    QString root, backup;
    std::shared_ptr<SettingsMap> settings;
    // Minute 0 of the made folders, 20250301_080000. It is later than the link and the
    // timestamp-named file, so both of those sort ahead of every made folder.
    const QDateTime base = QDateTime(QDate(2025, 3, 1), QTime(8, 0, 0));
    // Names that must never be counted or removed.
    const QStringList junk_folders = {"old",
                                      "20250723_141502_x",
                                      "2025-07-23",
                                      "20251340_000000",
                                      "20250230_120000",
                                      "20250101_246000",
                                      "2025010_1000000"};

    // The pair a run hands its clean-up, as the settings hold it.
    FolderPair folders() const
    {
        return {settings->value(SOURCE_FOLDER_KEY).toString(), settings->value(BACKUP_FOLDER_KEY).toString()};
    }

    QString name_at(int minutes) const { return timestamp_folder_name(base.addSecs(minutes * 60)); }

    // The oldest of them is a link named like a timestamp folder: it counts like one.
    QString link() const { return backup + "/20000101_000000"; }

    // count timestamp folders: the link, then count - 1 folders one minute apart, listed
    // out of order, among junk.
    void make_backups(int count)
    {
        // For count 51 this runs from minute 49 down to 0: 50 folders, and the link makes 51.
        for (int i = count - 2; i >= 0; --i)
            fixture::write_file(backup + "/" + name_at(i) + "/file.txt", QByteArray::number(i));
        // Some of these names have the right shape but no real date, such as 30 February in
        // 20250230_120000, so matching digits alone is not enough to pass.
        for (const QString &name : junk_folders)
            fixture::write_file(backup + "/" + name + "/keep.txt");
        // If this file were counted, it would come second oldest and shift which folders are
        // removed.
        fixture::write_file(backup + "/20240101_000000", "a file named like a timestamp");
        fixture::write_file(root + "/elsewhere/keep.txt");
        QFile::link(root + "/elsewhere", link());
    }

    // The timestamp folders make_backups made, oldest first.
    QStringList made_backups(int count) const
    {
        QStringList paths{link()};
        for (int i = 0; i < count - 1; ++i)
            paths << backup + "/" + name_at(i);
        return paths;
    }

    // A failed check here returns only from this helper; the calling test is marked failed but
    // runs on.
    void verify_junk_untouched()
    {
        for (const QString &name : junk_folders)
            QVERIFY2(QFile::exists(backup + "/" + name + "/keep.txt"), qPrintable(name));
        QVERIFY(QFileInfo(backup + "/20240101_000000").isFile());
        QVERIFY(QFile::exists(root + "/elsewhere/keep.txt"));  // a removed link leaves its target
    }

private slots:
    void initTestCase() { setup_logging(); }

    // Qt Test calls this before each test function and each data row, so a setting changed by one
    // case does not reach the next. No source folder is set here.
    void init()
    {
        root = TestEnvironment::current().make_folder("cleanup");
        backup = root + "/backup";
        settings = std::make_shared<SettingsMap>(QVariantMap{{BACKUP_FOLDER_KEY, backup}});
    }

    void keeps_the_newest_fifty_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("50") << 50;
        QTest::newRow("51") << 51;
        QTest::newRow("60") << 60;
    }

    void keeps_the_newest_fifty()
    {
        QFETCH(int, count);
        make_backups(count);
        BackupWorker worker(settings);
        const int before = fixture::log_count();
        worker.cleanup_old_backups(folders());

        const QStringList made = made_backups(count);
        QStringList expected_lines;
        for (int i = 0; i < count - 50; ++i)
            expected_lines << " - INFO - Removed old backup: " + made.at(i);
        const QStringList lines = fixture::log_since(before);
        QCOMPARE(lines.size(), expected_lines.size());
        for (int i = 0; i < lines.size(); ++i)  // oldest first
            QVERIFY2(lines.at(i).endsWith(expected_lines.at(i)), qPrintable(lines.at(i)));

        const QStringList kept = list_timestamp_folders(backup);
        QCOMPARE(kept, made.mid(count - 50));
        QCOMPARE(QFileInfo(link()).isSymLink(), count == 50);
        verify_junk_untouched();
    }

    // After the clock is set back the run is named just after the newest run, so the
    // clean-up still removes the oldest, never the run that just copied.
    void run_after_a_clock_set_back_is_the_newest()
    {
        // The link and minutes 0 to 48, so the newest is 20250301_084800. The clock below says a
        // day before base, yet the run must be named 20250301_084801. That makes 51, and the link
        // goes.
        make_backups(50);
        const QString source = root + "/src";
        fixture::write_file(source + "/a.txt");
        settings->set_value(SOURCE_FOLDER_KEY, source);
        BackupWorker worker(settings);
        worker.set_clock([this] { return base.addDays(-1); });
        worker.perform_backup();

        const QString own = backup + "/" + timestamp_folder_name(base.addSecs(48 * 60 + 1));
        const QStringList kept = list_timestamp_folders(backup);
        QCOMPARE(kept.size(), 50);
        QCOMPARE(kept.last(), own);
        QVERIFY(QFile::exists(own + "/a.txt"));
        QCOMPARE(kept.first(), backup + "/" + name_at(0));  // the oldest, the link, made room
    }

    // A folder chosen while a run copies is the next run's: this run's clean-up keeps to
    // the folder the run began with.
    void clean_up_keeps_to_the_folder_of_its_run()
    {
        make_backups(50);
        const QString other = root + "/other";
        for (int i = 0; i < 51; ++i)
            fixture::write_file(other + "/" + name_at(i) + "/file.txt");
        const QString source = root + "/src";
        fixture::write_file(source + "/a.txt");
        settings->set_value(SOURCE_FOLDER_KEY, source);
        BackupWorker worker(settings);
        connect(&worker, &BackupWorker::backed_up, this, [&] { settings->set_value(BACKUP_FOLDER_KEY, other); });
        worker.perform_backup();

        const QStringList kept = list_timestamp_folders(backup);
        QCOMPARE(kept.size(), 50);
        QCOMPARE(kept.first(), backup + "/" + name_at(0));  // the oldest, the link, made room
        QVERIFY(QFile::exists(kept.last() + "/a.txt"));
        QCOMPARE(list_timestamp_folders(other).size(), 51);
    }

    void never_removes_a_folder_holding_the_source_folder_data()
    {
        QTest::addColumn<QString>("source_below_oldest");
        QTest::newRow("the folder itself") << "";
        QTest::newRow("a folder inside it") << "/project";
        QTest::newRow("through a link") << "link";
    }

    void never_removes_a_folder_holding_the_source_folder()
    {
        QFETCH(QString, source_below_oldest);
        make_backups(53);
        // The user works on in a folder found in an old backup.
        const QString oldest = backup + "/" + name_at(0);
        fixture::write_file(oldest + "/project/work.txt", "the only copy");
        QString source = oldest + source_below_oldest;
        if (source_below_oldest == "link") {
            QFile::link(oldest + "/project", root + "/work-link");
            source = root + "/work-link";
        }
        settings->set_value(SOURCE_FOLDER_KEY, source);
        BackupWorker worker(settings);
        const int before = fixture::log_count();
        worker.cleanup_old_backups(folders());

        QCOMPARE(fixture::read_file(oldest + "/project/work.txt"), QByteArray("the only copy"));
        QVERIFY(!QFile::exists(backup + "/" + name_at(1)));  // the next oldest is still removed
        const QStringList lines = fixture::log_since(before);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).endsWith(" - INFO - Removed old backup: " + link()), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(" - ERROR - Failed to remove old backup " + oldest
                                      + ": it holds the source folder " + source),
                 qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).endsWith(" - INFO - Removed old backup: " + backup + "/" + name_at(1)),
                 qPrintable(lines.at(2)));
    }

    // Removing a link removes only the link, so one that leads to the source folder's
    // surroundings goes like any other old timestamp folder.
    void link_leading_to_the_source_folder_is_removed()
    {
        make_backups(51);
        settings->set_value(SOURCE_FOLDER_KEY, root + "/elsewhere");
        BackupWorker worker(settings);
        worker.cleanup_old_backups(folders());
        QVERIFY(!QFileInfo(link()).isSymLink());
        QCOMPARE(list_timestamp_folders(backup), made_backups(51).mid(1));
        verify_junk_untouched();
    }

    // The removal of a large old folder takes seconds, and a stop must not wait for it:
    // asked before each entry, it leaves the rest for the next clean-up.
    void stop_ends_a_removal_between_entries_data()
    {
        QTest::addColumn<int>("asks_before_stop");  // -1: never stopped
        QTest::addColumn<int>("left");              // files left, -1: the folder gone
        QTest::newRow("never stopped") << -1 << -1;
        QTest::newRow("stopped at once") << 0 << 3;
        // Asked of the folder, its sub-folder, the first file, then the second.
        QTest::newRow("stopped after the first file") << 3 << 2;
    }
    void stop_ends_a_removal_between_entries()
    {
        QFETCH(int, asks_before_stop);
        QFETCH(int, left);
        const QString old = backup + "/" + name_at(0);
        for (const char *name : {"sub/a.txt", "sub/b.txt", "sub/c.txt"})
            fixture::write_file(old + "/" + name);
        int asks = 0;
        const bool whole = remove_tree(old, [&] { return asks_before_stop >= 0 && asks++ >= asks_before_stop; });
        QCOMPARE(whole, left < 0);
        QCOMPARE(QFileInfo::exists(old), left >= 0);
        if (left >= 0)
            QCOMPARE(fixture::files_below(old).size(), left);
    }

    void missing_or_unset_backup_folder_does_nothing_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("missing") << "/none";
        QTest::newRow("empty text") << "";
        QTest::newRow("a file") << "/file";
    }

    void missing_or_unset_backup_folder_does_nothing()
    {
        QFETCH(QString, setting);
        fixture::write_file(root + "/file");
        settings->set_value(BACKUP_FOLDER_KEY, setting.isEmpty() ? QString() : root + setting);
        BackupWorker worker(settings);
        const int before = fixture::log_count();
        worker.cleanup_old_backups(folders());  // never throws
        const QStringList lines = fixture::log_since(before);
        if (setting == "/file") {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(" - ERROR - Error during backup cleanup: "), qPrintable(lines.first()));
        } else {
            QVERIFY(lines.isEmpty());
        }
        QVERIFY(QFileInfo(root + "/file").isFile());
    }
};

WC_TEST_MAIN_CORE(TestBackupCleanup)
#include "test_backup_cleanup.moc"
