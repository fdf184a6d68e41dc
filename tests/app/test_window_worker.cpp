// What a replaced backup worker still owed: a change it had not yet copied, or a
// request it had not yet served, passes to the worker the window makes next; a
// request still pending at close is served before the window goes.
#include "backup_window_fixture.h"
#include "backup_worker.h"
#include "dialog_runner.h"
#include "main_window.h"
#include "test_environment.h"
#include "window_test_helpers.h"

#include <QDateTime>

namespace {

// Rewrites path with a time clearly after anything recorded so far, so the change
// is seen whatever the file system's time resolution.
void write_newer(const QString &path, const QByteArray &content)
{
    write_file(path, content);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime))
        qFatal("cannot set a fixture file's time");
}

bool holds_copy(const QString &backup, const QString &name, const QByteArray &content)
{
    for (const QString &folder : folders_holding(backup, name))
        if (read_file(folder + "/" + name) == content)
            return true;
    return false;
}

// A window on both folders whose worker the test starts itself (nothing starts by
// itself, no change notifications), with the worker then stopped before its next look.
void start_then_stop_worker(MainWindow &window)
{
    window.init_backup_worker();
    QVERIFY(window.backup_worker && window.backup_worker->isRunning());
    window.backup_worker->stop();
}

void write_quiet_store(const QString &source, const QString &backup)
{
    write_folders_store(source, backup,
                        "last_monitored_folder=" + source + "\nauto_start_monitor=false\nnotify_on_change=false\n");
}

}  // namespace

class TestWindowWorker : public QObject {
    Q_OBJECT

private slots:
    void init() { DialogScript::current().clear(); }

    void replaced_worker_hands_over_what_it_owed_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("request_pending");
        for (const char *replacement : {"backup folder choice", "unlisted folder, then backup folder choice",
                                        "Start Monitor"}) {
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
        write_quiet_store(source, first_backup);
        MainWindow window;
        // The changes are made and asked for, but the worker stops before its next look. A
        // file it never recorded stands for one whose copy failed: its time was erased.
        start_then_stop_worker(window);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!window.backup_worker->need_full_backup);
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
        QVERIFY(!window.backup_worker->need_full_backup);
        if (!request_pending)
            window.backup_worker->request_backup();  // a later change elsewhere

        QTRY_VERIFY_WITH_TIMEOUT(holds_copy(backup, "a.txt", "changed"), THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(holds_copy(backup, "c.txt", "new"), THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(status_lines(window.status_bar).filter("Backup completed successfully").size() == 1,
                                 THREAD_WAIT_MS);
        // Still an incremental run: what was backed up before is not copied again.
        QVERIFY(folders_holding(backup, "b.txt").isEmpty());
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }

    // The worker stops before its next look, so only the close itself can copy the change.
    void request_pending_at_close_is_served()
    {
        TestEnvironment &environment = TestEnvironment::current();
        const QString source = environment.make_folder("close_source");
        const QString backup = environment.make_folder("close_backup");
        write_file(source + "/a.txt", "a");
        write_quiet_store(source, backup);
        MainWindow window;
        start_then_stop_worker(window);
        if (QTest::currentTestFailed())
            return;
        write_newer(source + "/a.txt", "changed");
        window.backup_worker->request_backup();

        QVERIFY(window.close());
        QVERIFY(holds_copy(backup, "a.txt", "changed"));
        QVERIFY(!window.backup_worker->force_backup);
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }
};

WC_TEST_MAIN(TestWindowWorker)
#include "test_window_worker.moc"
