#include "backup_fixture.h"
#include "base/file_copy.h"
#include "base/stop_flag.h"
#include "support/test_environment.h"

#include <QThread>

#include <stdexcept>
#include <thread>

class TestFileCopy : public QObject {
    Q_OBJECT

    QString folder;

    // The message of the failure, or an empty text when the copy succeeded.
    static QString copy_error(const QString &source, const QString &target, const CopyControl &control = {})
    {
        try {
            copy_file_with_metadata(source, target, CopySync::Unsynced, TargetLink::Replace, control);
        } catch (const std::runtime_error &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    QStringList leftovers() const
    {
        // Hidden and System are needed to see names that start with a dot, FIFOs and broken links,
        // which a plain listing leaves out.
        return QDir(folder + "/to").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void init()
    {
        folder = TestEnvironment::current().make_folder("copy");
        QDir().mkpath(folder + "/to");
    }

    void keeps_content_permissions_and_times_data()
    {
        QTest::addColumn<CopySync>("sync");
        QTest::newRow("unsynced") << CopySync::Unsynced;
        QTest::newRow("synced") << CopySync::Synced;
    }
    void keeps_content_permissions_and_times()
    {
        QFETCH(CopySync, sync);
        const QString source = folder + "/a.bin";
        QByteArray content;
        // The bytes run 0, 7, 14 and so on, wrapping at 256, and the pattern repeats every 256
        // bytes. 300000 is 1171 * 256 + 224, so the content ends in the middle of a pattern.
        for (int i = 0; i < 300000; ++i)
            content.append(char(i * 7));
        fixture::write_file(source, content);
        // The mode becomes 0540, without write permission for the owner, so it can only be set
        // after the content is written.
        QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup);
        fixture::set_times(source, 1700000000, 123456789);

        const fixture::FileImage before = fixture::image_of(source);
        const CopiedFile returned = copy_file_with_metadata(source, folder + "/to/a.bin", sync);
        QVERIFY(fixture::same_image(before, fixture::image_of(folder + "/to/a.bin")));
        // The cast makes the product 64 bits wide. The expected value is 1700000000123456789, so
        // the nanoseconds must survive as well as the seconds.
        QCOMPARE(returned.mtime_ns, qint64(1700000000) * 1000000000 + 123456789);
        QCOMPARE(returned.size, qint64(content.size()));
        QCOMPARE(leftovers(), QStringList{"a.bin"});
    }

    void replaces_an_existing_copy()
    {
        fixture::write_file(folder + "/a.txt", "new");
        // The old copy has 16 bytes and the new content 3, so writing over it without cutting it
        // off would leave a visible tail.
        fixture::write_file(folder + "/to/a.txt", "older and longer");
        copy_file_with_metadata(folder + "/a.txt", folder + "/to/a.txt");
        QCOMPARE(fixture::read_file(folder + "/to/a.txt"), QByteArray("new"));
    }

    void follows_a_link_to_a_file()
    {
        fixture::write_file(folder + "/real.txt", "linked");
        fixture::set_times(folder + "/real.txt", 1600000000, 42);
        QVERIFY(QFile::link(folder + "/real.txt", folder + "/link.txt"));
        const fixture::FileImage before = fixture::image_of(folder + "/real.txt");
        copy_file_with_metadata(folder + "/link.txt", folder + "/to/link.txt");
        // The copy is a regular file with the times of the file behind the link, not those of the
        // link itself.
        QVERIFY(!QFileInfo(folder + "/to/link.txt").isSymLink());
        QVERIFY(fixture::same_image(before, fixture::image_of(folder + "/to/link.txt")));
    }

    // Followed, a link at the target leads to the file that gets the content (a restore
    // over a file the user keeps as a link); replaced, the link itself goes and what it
    // names stays untouched (a .bak copy, a copy in a timestamp folder).
    void link_at_the_target_data()
    {
        QTest::addColumn<TargetLink>("link");
        QTest::newRow("followed") << TargetLink::Follow;
        QTest::newRow("replaced") << TargetLink::Replace;
    }
    void link_at_the_target()
    {
        QFETCH(TargetLink, link);
        fixture::write_file(folder + "/a.txt", "restored");
        fixture::set_times(folder + "/a.txt", 1650000000, 7);
        fixture::write_file(folder + "/elsewhere/real.txt", "current");
        QVERIFY(QFile::link(folder + "/elsewhere/real.txt", folder + "/to/link.txt"));
        // This link names a path that does not exist, so there is no file behind it that could
        // take the content.
        QVERIFY(QFile::link(folder + "/nowhere", folder + "/to/broken.txt"));
        const fixture::FileImage before = fixture::image_of(folder + "/a.txt");

        copy_file_with_metadata(folder + "/a.txt", folder + "/to/link.txt", CopySync::Unsynced, link);
        if (link == TargetLink::Follow) {
            // The link must still be there and name the same file; the new content and times
            // belong to the file it leads to.
            QCOMPARE(QFileInfo(folder + "/to/link.txt").symLinkTarget(), folder + "/elsewhere/real.txt");
            QVERIFY(fixture::same_image(before, fixture::image_of(folder + "/elsewhere/real.txt")));
        } else {
            QVERIFY(!QFileInfo(folder + "/to/link.txt").isSymLink());
            QVERIFY(fixture::same_image(before, fixture::image_of(folder + "/to/link.txt")));
            QCOMPARE(fixture::read_file(folder + "/elsewhere/real.txt"), QByteArray("current"));
        }
        // When the link is followed, the writing happens in this folder rather than in "to", so
        // leftovers() would not notice a stray file here.
        QCOMPARE(QDir(folder + "/elsewhere").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"real.txt"});

        copy_file_with_metadata(folder + "/a.txt", folder + "/to/broken.txt", CopySync::Unsynced, link);
        QVERIFY(!QFileInfo(folder + "/to/broken.txt").isSymLink());  // no file behind it
        QVERIFY(fixture::same_image(before, fixture::image_of(folder + "/to/broken.txt")));
    }

    // Holes at the start, between the data and at the end stay holes in the copy.
    void sparse_file_stays_sparse()
    {
        const QString source = folder + "/sparse.bin";
        fixture::make_sparse(source, 90 * 1024 * 1024);
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // One block of data at 400 KiB and one at 50 MiB leave a hole before, between and after
        // them in a file of 90 MiB.
        for (qint64 offset : {qint64(4096 * 100), qint64(50) * 1024 * 1024})
            QVERIFY(file.seek(offset) && file.write(QByteArray(4096, 'x')) == 4096);
        // Closing flushes what QFile still buffers, so the block count and the copy see both
        // pieces of data.
        file.close();
        // st_blocks counts units of 512 bytes: the two pieces need about 16, while 90 MiB without
        // holes would need 184320.
        QVERIFY(fixture::stat_of(source).st_blocks < 100);

        const CopiedFile copied = copy_file_with_metadata(source, folder + "/to/sparse.bin");
        const struct stat copy = fixture::stat_of(folder + "/to/sparse.bin");
        QCOMPARE(qint64(copy.st_size), qint64(90) * 1024 * 1024);
        QCOMPARE(copied.size, qint64(copy.st_size));
        QVERIFY2(copy.st_blocks <= fixture::stat_of(source).st_blocks, qPrintable(QString::number(copy.st_blocks)));
        QVERIFY(same_content(source, folder + "/to/sparse.bin"));
    }

    // A file rewritten or cut short while it is read is read again; a copy that stands
    // is always one whole version, and one that never settles fails without a copy.
    void source_changed_while_read_data()
    {
        QTest::addColumn<QStringList>("writes");  // one per read, "" for none
        QTest::addColumn<QByteArray>("copied");   // "" when the copy must fail
        QTest::newRow("rewritten once") << QStringList{"second version"} << QByteArray("second version");
        QTest::newRow("cut short, then rewritten") << QStringList{"fi", "third version"} << QByteArray("third version");
        // The new text has the same 13 bytes in length and the modification time is set back, so
        // neither size nor time gives the rewrite away; only the change time does.
        QTest::newRow("unchanged size and time, new change time")
            << QStringList{"FIRST VERSION"} << QByteArray("FIRST VERSION");
        // Three reads, each disturbed by a write, use up the attempts, so the copy has to fail.
        QTest::newRow("changed at every read") << QStringList{"a", "bb", "ccc"} << QByteArray();
    }
    void source_changed_while_read()
    {
        QFETCH(QStringList, writes);
        QFETCH(QByteArray, copied);
        const QString source = folder + "/a.txt";
        fixture::write_file(source, "first version");
        fixture::set_times(source, 1700000000, 5);
        int reads = 0;
        // The hook runs once per read and changes the source in the middle of it, for as long as
        // the row has writes left. Later reads are counted but left undisturbed.
        set_copy_read_hook([&](const QString &path) {
            QCOMPARE(path, source);
            if (reads < writes.size()) {
                fixture::write_file(source, writes.at(reads).toUtf8());
                fixture::set_times(source, 1700000000, 5);  // a coarse clock may keep the time
            }
            ++reads;
        });
        const QString error = copy_error(source, folder + "/to/a.txt");
        // The hook refers to locals of this test, so it is taken out before they go and before
        // another test copies a file.
        set_copy_read_hook({});
        if (copied.isEmpty()) {
            QCOMPARE(reads, 3);
            QCOMPARE(error, "'" + source + "' changed while it was being copied");
            QVERIFY(leftovers().isEmpty());
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Each disturbed read is repeated and one clean read ends the copy: one write makes 2
            // reads, two writes make 3.
            QCOMPARE(reads, writes.size() + 1);
            QCOMPARE(fixture::read_file(folder + "/to/a.txt"), copied);
            QCOMPARE(leftovers(), QStringList{"a.txt"});
        }
    }

    // Where the clock stamps coarse times, a write within the tick of the source's last
    // change may show in no time: such a copy is named only once the tick has passed and
    // the source still holds what was copied; else it is read again. The tick is forced
    // coarse here, where times are fine and every write shows, so what counts is that the
    // wait happens (only) for a file changed within the tick and a change is never kept.
    void change_within_the_tick_data()
    {
        QTest::addColumn<bool>("settled");             // left alone for longer than the tick first
        QTest::addColumn<QStringList>("read_writes");  // one per read, "" for none
        QTest::addColumn<QStringList>("tick_writes");  // one per wait for the tick
        QTest::addColumn<int>("waits");
        QTest::addColumn<QByteArray>("copied");  // "" when the copy must fail
        QTest::newRow("untouched within the tick")
            << true << QStringList{} << QStringList{} << 0 << QByteArray("first version");
        QTest::newRow("just written") << false << QStringList{} << QStringList{} << 1 << QByteArray("first version");
        QTest::newRow("rewritten during the read")
            << false << QStringList{"second version"} << QStringList{} << 1 << QByteArray("second version");
        // Read again once the tick of that write has passed: a later write would show.
        QTest::newRow("rewritten during the wait")
            << false << QStringList{} << QStringList{"second version"} << 1 << QByteArray("second version");
        QTest::newRow("rewritten during the wait, then during the read")
            << false << QStringList{"", "third version"} << QStringList{"second version"} << 2
            << QByteArray("third version");
        // The reads after a wait count among the three.
        QTest::newRow("rewritten at every look")
            << false << QStringList{"", "b", "c"} << QStringList{"a"} << 1 << QByteArray();
    }
    void change_within_the_tick()
    {
        QFETCH(bool, settled);
        QFETCH(QStringList, read_writes);
        QFETCH(QStringList, tick_writes);
        QFETCH(int, waits);
        QFETCH(QByteArray, copied);
        constexpr qint64 TICK_MS = 500;  // longer than any hold-up between a write and the copy
        const QString source = folder + "/a.txt";
        fixture::write_file(source, "first version");
        if (settled)
            QThread::msleep(TICK_MS + 100);  // the jiffy the stamping clock may lag, and more
        int reads = 0, ticks = 0;
        const auto write_next = [&source](const QStringList &writes, int &count) {
            if (count < writes.size() && !writes.at(count).isEmpty())
                fixture::write_file(source, writes.at(count).toUtf8());
            ++count;
        };
        set_copy_read_hook([&](const QString &) { write_next(read_writes, reads); });
        set_copy_tick_hook([&](const QString &) { write_next(tick_writes, ticks); });
        const QString error = copy_error(source, folder + "/to/a.txt", {nullptr, TICK_MS * 1'000'000});
        set_copy_read_hook({});
        set_copy_tick_hook({});
        QCOMPARE(ticks, waits);
        if (copied.isEmpty()) {
            QCOMPARE(error, "'" + source + "' changed while it was being copied");
            QVERIFY(leftovers().isEmpty());
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(fixture::read_file(folder + "/to/a.txt"), copied);
            QCOMPARE(leftovers(), QStringList{"a.txt"});
        }
    }

    // A stop abandons the copy: CopyStopped, and nothing named or left at the target.
    // The tick is an hour, so only the stop can end the wait for it.
    void stop_abandons_the_copy_data()
    {
        QTest::addColumn<bool>("in_the_wait");
        QTest::newRow("during the read") << false;
        QTest::newRow("during the wait for the tick") << true;
    }
    void stop_abandons_the_copy()
    {
        QFETCH(bool, in_the_wait);
        const QString source = folder + "/a.txt";
        fixture::write_file(source, QByteArray(300000, 'x'));
        StopFlag stop;
        std::thread stopper;
        const auto stop_soon = [&](const QString &) {
            stopper = std::thread([&stop] {
                QThread::msleep(50);  // the copy is in its wait by then, mostly
                stop.request();
            });
        };
        if (in_the_wait)
            set_copy_tick_hook(stop_soon);
        else
            set_copy_read_hook([&stop](const QString &) { stop.request(); });
        bool stopped = false;
        try {
            copy_file_with_metadata(source, folder + "/to/a.txt", CopySync::Unsynced, TargetLink::Replace,
                                    {&stop, qint64(3600) * 1'000'000'000});
        } catch (const CopyStopped &) {
            stopped = true;
        }
        if (stopper.joinable())
            stopper.join();
        set_copy_read_hook({});
        set_copy_tick_hook({});
        QVERIFY(stopped);
        QVERIFY(leftovers().isEmpty());
    }

    void failures_leave_nothing_behind_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("FIFO") << "fifo"
                              << "to/fifo"
                              << "Not a regular file";
        QTest::newRow("folder") << "sub"
                                << "to/sub"
                                << "Not a regular file";
        QTest::newRow("vanished") << "gone.txt"
                                  << "to/gone.txt"
                                  << "No such file or directory";
        QTest::newRow("broken link") << "broken"
                                     << "to/broken"
                                     << "No such file or directory";
        QTest::newRow("folder in the way") << "a.txt"
                                           << "to/taken"
                                           << "Cannot replace";
        QTest::newRow("target folder missing") << "a.txt"
                                               << "to/none/a.txt"
                                               << "No such file or directory";
    }

    void failures_leave_nothing_behind()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, message);
        fixture::write_file(folder + "/a.txt");
        // Opening a FIFO to read normally blocks until a writer comes, so a copy that did not look
        // at the file type could hang here.
        fixture::make_fifo(folder + "/fifo");
        QDir().mkpath(folder + "/sub");
        // The folder inside makes "taken" non-empty. It must survive the failed replacement, and
        // it is the one entry that leftovers() may find afterwards.
        QDir().mkpath(folder + "/to/taken/inner");
        QFile::link(folder + "/nowhere", folder + "/broken");

        const QString error = copy_error(folder + "/" + source, folder + "/" + target);
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(folder), qPrintable(error));  // names the file
        QCOMPARE(leftovers(), QStringList{"taken"});
        QVERIFY(QFileInfo(folder + "/to/taken/inner").isDir());
    }

    void make_folders_creates_parents_and_names_what_is_in_the_way()
    {
        make_folders(folder + "/x/y/z");
        QVERIFY(QFileInfo(folder + "/x/y/z").isDir());
        make_folders(folder + "/x/y/z");  // an existing folder is fine
        fixture::write_file(folder + "/file");
        try {
            // The path fails at its parent, not at its last part, and the message must name the
            // file that blocks it.
            make_folders(folder + "/file/below");
            QFAIL("a file in the way was accepted");
        } catch (const std::runtime_error &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(folder + "/file"), error.what());
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, make_folders(QString()));
    }
};

WC_TEST_MAIN_CORE(TestFileCopy)
#include "test_file_copy.moc"
