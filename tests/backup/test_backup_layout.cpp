#include "backup/backup_layout.h"
#include "backup/backup_rules.h"
#include "backup/backup_worker.h"
#include "backup/timestamp_folders.h"
#include "backup_fixture.h"
#include "base/logging.h"
#include "support/test_environment.h"

#include <memory>
#include <stdexcept>
#include <unistd.h>

// How the backup folder keeps its copies: the folders newest first, where a run puts
// a file's copy, the versions of one file, which files it holds a copy of the current
// state of, and what a new worker records from that.
class TestBackupLayout : public QObject {
    Q_OBJECT

    QString root, source, backup;

    static qint64 mtime_of(const QString &path)
    {
        const struct stat info = fixture::stat_of(path);
        return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    }

    // A copy of source's relative_path in the run folder, as a run makes it.
    void copy_into(const QString &run, const QString &relative_path, qint64 time_shift_ns = 0)
    {
        const QString from = source + "/" + relative_path;
        const QString to = backup + "/" + run + "/" + relative_path;
        fixture::write_file(to, fixture::read_file(from));
        const qint64 time = mtime_of(from) + time_shift_ns;
        fixture::set_times(to, time / 1'000'000'000, long(time % 1'000'000'000));
    }

    QHash<QString, FileState> states_of(const QStringList &relative_paths)
    {
        QHash<QString, FileState> states;
        for (const QString &path : relative_paths) {
            const struct stat info = fixture::stat_of(source + "/" + path);
            states.insert(path, {info.st_size, mtime_of(source + "/" + path)});
        }
        return states;
    }

private slots:
    void initTestCase() { setup_logging(); }

    void init()
    {
        root = TestEnvironment::current().make_folder("layout");
        source = root + "/src";
        backup = root + "/backup";
        QDir().mkpath(source);
        QDir().mkpath(backup);
    }

    void file_times_compare_at_the_file_system_step_data()
    {
        QTest::addColumn<qint64>("source_ns");
        QTest::addColumn<qint64>("copy_ns");
        QTest::addColumn<qint64>("step_ns");
        QTest::addColumn<bool>("exact");  // a file system known to keep nanoseconds
        QTest::addColumn<bool>("same");
        const qint64 s = 1'700'000'000'000'000'000;
        QTest::newRow("equal") << s + 5 << s + 5 << qint64(1) << false << true;
        QTest::newRow("1 ns apart") << s + 5 << s + 6 << qint64(1) << false << false;
        QTest::newRow("within a 100 ns step") << s + 150 << s + 100 << qint64(100) << false << true;
        QTest::newRow("a whole 100 ns step apart") << s + 200 << s + 100 << qint64(100) << false << false;
        // Whole seconds on the copy: a file system that keeps no fraction (FUSE says 1 ns).
        QTest::newRow("fraction dropped") << s + 999'999'999 << s << qint64(1) << false << true;
        QTest::newRow("FAT's even second") << s + 1'999'999'999 << s << qint64(1) << false << true;
        QTest::newRow("two seconds off") << s + 2'000'000'000 << s << qint64(1) << false << false;
        // Whole seconds on both: the source's own, kept exactly.
        QTest::newRow("whole seconds both") << s + 1'000'000'000 << s << qint64(1) << false << false;
        QTest::newRow("FAT, whole seconds both") << s + 1'000'000'000 << s << qint64(2'000'000'000) << false << true;
        // ext4 kept the copy's time as set: a whole second is an earlier state's own
        // (unzip, cp -p from FAT), and an edit of the same size after it is not copied.
        QTest::newRow("nanosecond file system, an edit after a whole second")
            << s + 500'000'000 << s << qint64(1) << true << false;
        QTest::newRow("nanosecond file system, equal") << s + 5 << s + 5 << qint64(1) << true << true;
    }

    void file_times_compare_at_the_file_system_step()
    {
        QFETCH(qint64, source_ns);
        QFETCH(qint64, copy_ns);
        QFETCH(qint64, step_ns);
        QFETCH(bool, exact);
        QFETCH(bool, same);
        QCOMPARE(same_file_time(source_ns, copy_ns, {step_ns, exact}), same);
    }

    void the_newest_copy_decides()
    {
        for (const char *name : {"kept.txt", "sub/later.txt", "changed.txt", "resized.txt", "never.txt", "retimed.txt",
                                 "piped.txt", "linked.txt"})
            fixture::write_file(source + "/" + QString(name), "state");
        fixture::set_times(source + "/kept.txt", 1700000000, 123456789);
        // An old copy of another state, and a newer one of this state.
        fixture::write_file(backup + "/20250101_000000/sub/later.txt", "other");
        copy_into("20250102_000000", "sub/later.txt");
        // An old copy of this state, and a newer one of another.
        copy_into("20250101_000000", "changed.txt");
        fixture::write_file(backup + "/20250102_000000/changed.txt", "other");
        copy_into("20250101_000000", "kept.txt");
        copy_into("20250101_000000", "retimed.txt", 1);
        // Same time, other size.
        fixture::write_file(source + "/resized.txt", "state, longer");
        copy_into("20250101_000000", "resized.txt");
        fixture::write_file(source + "/resized.txt", "state");
        fixture::set_times(source + "/resized.txt", mtime_of(backup + "/20250101_000000/resized.txt") / 1'000'000'000,
                           long(mtime_of(backup + "/20250101_000000/resized.txt") % 1'000'000'000));
        fixture::make_fifo(backup + "/20250101_000000/piped.txt");
        // A link has the state of what it leads to, here the file itself, but copies nothing.
        QVERIFY(QFile::link(source + "/linked.txt", backup + "/20250101_000000/linked.txt"));
        // Not a timestamp folder, so never read.
        copy_into("holiday", "never.txt");
        const QStringList all{"kept.txt",  "sub/later.txt", "changed.txt", "resized.txt",
                              "never.txt", "retimed.txt",   "piped.txt",   "linked.txt"};
        const auto never = [] { return false; };
        // A copy made within a tick of its file's time is named, to be checked against.
        constexpr qint64 HOUR_NS = 3600'000'000'000;
        QCOMPARE(current_copies(source, backup, states_of(all), HOUR_NS, never),
                 (QHash<QString, QString>{{"kept.txt", QString()},
                                          {"sub/later.txt", backup + "/20250102_000000/sub/later.txt"}}));
        QCOMPARE(current_copies(source, backup, states_of(all), 1, never),
                 (QHash<QString, QString>{{"kept.txt", QString()}, {"sub/later.txt", QString()}}));

        QVERIFY(current_copies(source, root + "/none", states_of(all), 1, never).isEmpty());
        QVERIFY(current_copies(source, backup, states_of(all), 1, [] { return true; }).isEmpty());
        fixture::write_file(root + "/a-file", "x");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 current_copies(source, root + "/a-file", states_of(all), 1, never));
    }

    // A timestamp folder that holds the source's own files (through a link, or the source
    // folder named like one) holds no copies: the older copies decide.
    void the_source_itself_is_no_copy_data()
    {
        QTest::addColumn<QString>("source_at");  // relative to root
        QTest::addColumn<QString>("backup_at");
        QTest::addColumn<QString>("link_to");  // of a newer timestamp-named link, if any
        QTest::newRow("link to the source folder") << "src"
                                                   << "backup"
                                                   << "src";
        QTest::newRow("link to a folder in the source") << "src"
                                                        << "backup"
                                                        << "src/sub";
        QTest::newRow("source folder named like a run") << "backup/20250102_000000"
                                                        << "backup"
                                                        << "";
        QTest::newRow("backup folder inside the source") << "src"
                                                         << "src/.backup"
                                                         << "";
        QTest::newRow("link into the source from inside it") << "src"
                                                             << "src/.backup"
                                                             << "src/sub";
        QTest::newRow("link to a run, inside the source") << "src"
                                                          << "src/.backup"
                                                          << "src/.backup/20250101_000000";
    }

    void the_source_itself_is_no_copy()
    {
        QFETCH(QString, source_at);
        QFETCH(QString, backup_at);
        QFETCH(QString, link_to);
        source = root + "/" + source_at;
        backup = root + "/" + backup_at;
        // The same state at two depths, so a link to the sub-folder meets x.txt too; only
        // sub/x.txt has a copy.
        for (const QString &path : {QString("x.txt"), QString("sub/x.txt")}) {
            fixture::write_file(source + "/" + path, "state");
            fixture::set_times(source + "/" + path, 1700000000, 123456789);
        }
        copy_into("20250101_000000", "sub/x.txt");
        if (!link_to.isEmpty())
            QVERIFY(QFile::link(root + "/" + link_to, backup + "/20250102_000000"));
        QCOMPARE(current_copies(source, backup, states_of({"x.txt", "sub/x.txt"}), 1, [] { return false; }),
                 (QHash<QString, QString>{{"sub/x.txt", QString()}}));
    }

    // Links to folders count, links to nothing and files do not; the greatest code point first.
    void folders_are_listed_newest_first()
    {
        for (const QString &name :
             {QString("20250101_000000"), QString("20250102_000000"), QString("old-copies"), QString(".hidden"),
              QString::fromUtf8("\xef\xbf\xbd"), QString::fromUtf8("\xf0\x9f\x98\x80")})
            QVERIFY(QDir().mkpath(backup + "/" + name));
        fixture::write_file(backup + "/20991231_235959");
        QVERIFY(QFile::link(root + "/src", backup + "/20250103_000000"));
        QVERIFY(QFile::link(root + "/missing", backup + "/20250104_000000"));
        QCOMPARE(folder_names_newest_first(backup),
                 QStringList({QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xef\xbf\xbd"), "old-copies",
                              "20250103_000000", "20250102_000000", "20250101_000000", ".hidden"}));
        QCOMPARE(list_timestamp_folders(backup),
                 QStringList({backup + "/20250101_000000", backup + "/20250102_000000", backup + "/20250103_000000"}));
        QCOMPARE(folder_display_text("20250723_141502"), QString("20250723 141502"));
        QCOMPARE(folder_display_text("old-copies_2"), QString("old/copies 2"));
        try {
            folder_names_newest_first(backup + "/20991231_235959");
            QFAIL("a file was listed as a folder");
        } catch (const std::runtime_error &failure) {
            QVERIFY2(QString(failure.what()).contains(backup + "/20991231_235959"), failure.what());
        }
    }

    void copies_keep_the_place_relative_to_the_source_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("relative");
        QTest::newRow("the source itself") << "/data/src"
                                           << "/data/src"
                                           << ".";
        QTest::newRow("source with a trailing slash") << "/data/src"
                                                      << "/data/src/"
                                                      << ".";
        QTest::newRow("sub-folder") << "/data/src/docs/2025"
                                    << "/data/src"
                                    << "docs/2025";
        QTest::newRow("prefix of a name is no parent") << "/data/src2/docs"
                                                       << "/data/src"
                                                       << "../src2/docs";
        QTest::newRow("outside") << "/elsewhere/x"
                                 << "/data/src"
                                 << "../../elsewhere/x";
        QTest::newRow("dots resolved") << "/data/src/a/../b/."
                                       << "/data/./src"
                                       << "b";
        QTest::newRow("the root as source") << "/data"
                                            << "/"
                                            << "data";
    }

    void copies_keep_the_place_relative_to_the_source()
    {
        QFETCH(QString, folder);
        QFETCH(QString, source);
        QFETCH(QString, relative);
        QCOMPARE(relative_folder(folder, source), relative);
        QCOMPARE(copy_folder("/backup/20250101_000000", source, folder), "/backup/20250101_000000/" + relative);
    }

    // Anything at the file's place counts; a folder without it, or a file where a
    // timestamp folder would be, does not.
    void versions_of_one_file()
    {
        fixture::write_file(source + "/docs/plan.txt", "now");
        fixture::write_file(source + "/top.md", "now");
        fixture::write_file(backup + "/20250101_000000/docs/plan.txt", "oldest");
        fixture::write_file(backup + "/20250301_000000/docs/plan.txt", "newest");
        QVERIFY(QDir().mkpath(backup + "/20250201_000000/docs/plan.txt"));
        fixture::write_file(backup + "/20250202_000000/docs/other.txt");
        fixture::write_file(backup + "/20250401_000000/top.md", "then");
        fixture::write_file(backup + "/20991231_235959");
        fixture::write_file(backup + "/old-copies/docs/plan.txt", "by hand");

        const QList<FileVersion> plan = file_versions(backup, source, source + "/docs/plan.txt");
        QStringList paths, texts;
        for (const FileVersion &version : plan) {
            paths << version.path;
            texts << version.timestamp;
        }
        QCOMPARE(texts, QStringList({"old/copies", "20250301 000000", "20250201 000000", "20250101 000000"}));
        QCOMPARE(paths.at(1), backup + "/20250301_000000/docs/plan.txt");

        const QList<FileVersion> top = file_versions(backup, source + "/", source + "/top.md");
        QCOMPARE(top.size(), 1);
        QCOMPARE(top.first().path, backup + "/20250401_000000/./top.md");
        QVERIFY(file_versions(root + "/none", source, source + "/top.md").isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 file_versions(backup + "/20991231_235959", source, source + "/top.md"));
    }

    // Recorded: what has a current copy, and what no run copies; left: the rest.
    void new_worker_records_what_is_backed_up()
    {
        fixture::write_file(source + "/copied.txt");
        fixture::write_file(source + "/sub/deeper/copied.txt");
        fixture::write_file(source + "/uncopied.txt");
        fixture::write_file(source + "/sub/~$lock.docx");
        fixture::make_fifo(source + "/pipe");
        fixture::make_sparse(source + "/huge.bin", MAX_FILE_SIZE + 1);
        QFile::link(source + "/missing", source + "/broken");
        // Its name is not UTF-8: nothing in it can be read, and a run must say so.
        auto unreachable = std::make_unique<fixture::RawEntry>(source, "bad\xff", true);
        copy_into("20250101_000000", "copied.txt");
        copy_into("20250101_000000", "sub/deeper/copied.txt");
        auto settings =
            std::make_shared<SettingsMap>(QVariantMap{{SOURCE_FOLDER_KEY, source}, {BACKUP_FOLDER_KEY, backup}});

        BackupWorker worker(settings);
        worker.set_file_time_tick(3600'000'000'000);  // every copy made within a tick of its file's time
        const int before = fixture::log_count();
        QVERIFY(worker.seed_from_backup_folder({source, backup}));
        QStringList recorded = worker.file_mod_times().keys();
        recorded.sort();
        QCOMPARE(recorded, QStringList({source + "/copied.txt", source + "/huge.bin", source + "/pipe",
                                        source + "/sub/deeper/copied.txt"}));
        const FileRecord record = worker.file_mod_times().value(source + "/copied.txt");
        QCOMPARE(record.time, mtime_of(source + "/copied.txt"));
        QCOMPARE(record.check_against, backup + "/20250101_000000/copied.txt");
        // The unreachable folder passes without a word; a file whose time cannot be read is said.
        const QStringList lines = fixture::log_since(before);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(" - ERROR - Error getting mtime for " + source + "/broken: No such file"),
                 qPrintable(lines.first()));
        const QList<ScanEntry> changed = worker.get_changed_files({source, backup});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.first().path(), source + "/uncopied.txt");
        QCOMPARE(changed.last().path(), unreachable->path());
        // Written again in the same tick, same size, same time: the copy tells.
        const qint64 time = mtime_of(source + "/copied.txt");
        fixture::write_file(source + "/copied.txt", "dat2");
        fixture::set_times(source + "/copied.txt", time / 1'000'000'000, long(time % 1'000'000'000));
        QCOMPARE(worker.get_changed_files({source, backup}).size(), 2);

        copy_into("20250101_000000", "uncopied.txt");
        // Every file has its copy: only the unreachable folder asks for a run.
        BackupWorker reporting(settings);
        reporting.set_file_time_tick(1);
        QVERIFY(reporting.seed_from_backup_folder({source, backup}));
        unreachable.reset();
        BackupWorker all_copied(settings);
        all_copied.set_file_time_tick(1);  // every copy made well after its file's time
        QVERIFY(!all_copied.seed_from_backup_folder({source, backup}));
        // The same rewrite before a close: the next start finds it by content and copies it.
        BackupWorker rewritten(settings);
        rewritten.set_file_time_tick(3600'000'000'000);
        QVERIFY(rewritten.seed_from_backup_folder({source, backup}));
        QVERIFY(!rewritten.recorded_mod_time(source + "/copied.txt"));
        QVERIFY(rewritten.recorded_mod_time(source + "/sub/deeper/copied.txt"));

        // A stopped worker gives the walks up and records nothing.
        BackupWorker stopped(settings);
        stopped.stop();
        QVERIFY(!stopped.seed_from_backup_folder({source, backup}));
        QVERIFY(stopped.file_mod_times().isEmpty());
    }

    // The next run adds a folder, and its clean-up keeps the MAX_BACKUP_COUNT newest: a copy
    // in a folder it removes does not count at the start, so that run copies the file anew.
    void only_copies_the_next_clean_up_keeps_count_data()
    {
        QTest::addColumn<int>("runs");    // timestamp folders in the backup folder
        QTest::addColumn<int>("newest");  // old.txt's only copy lies in the newest-th newest
        QTest::addColumn<bool>("counts");
        QTest::newRow("49th newest of 50") << 50 << 49 << true;
        QTest::newRow("50th newest of 50") << 50 << 50 << false;
        QTest::newRow("49th newest of 60") << 60 << 49 << true;
        QTest::newRow("50th newest of 60") << 60 << 50 << false;
    }

    void only_copies_the_next_clean_up_keeps_count()
    {
        QFETCH(int, runs);
        QFETCH(int, newest);
        QFETCH(bool, counts);
        const QDateTime first(QDate(2025, 1, 1), QTime(0, 0));
        for (int run = 0; run < runs; ++run)
            QVERIFY(QDir().mkpath(backup + "/" + timestamp_folder_name(first.addSecs(60 * run))));
        fixture::write_file(source + "/old.txt", "unchanged for long");
        fixture::write_file(source + "/kept.txt", "copied lately");
        copy_into(timestamp_folder_name(first.addSecs(60 * (runs - newest))), "old.txt");
        copy_into(timestamp_folder_name(first.addSecs(60 * (runs - 1))), "kept.txt");
        auto settings =
            std::make_shared<SettingsMap>(QVariantMap{{SOURCE_FOLDER_KEY, source}, {BACKUP_FOLDER_KEY, backup}});
        BackupWorker worker(settings);
        worker.set_file_time_tick(1);
        QCOMPARE(worker.seed_from_backup_folder({source, backup}), !counts);
        QCOMPARE(bool(worker.recorded_mod_time(source + "/old.txt")), counts);
        QVERIFY(worker.recorded_mod_time(source + "/kept.txt"));

        fixture::write_file(source + "/new.txt");  // a run with a clean-up follows in any case
        worker.perform_backup();
        QCOMPARE(list_timestamp_folders(backup).size(), MAX_BACKUP_COUNT);
        for (const char *name : {"old.txt", "kept.txt", "new.txt"})
            QVERIFY2(file_versions(backup, source, source + "/" + name).size() == 1, name);
    }
};

WC_TEST_MAIN_CORE(TestBackupLayout)
#include "test_backup_layout.moc"
