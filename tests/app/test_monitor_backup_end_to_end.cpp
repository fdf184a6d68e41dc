// The program's main road with the real watcher and worker: a change in the source
// tree reaches a timestamp folder and the window's lists, Backup Now copies every
// eligible file, and closing stops both threads.
#include "app/main_window.h"
#include "app/styles.h"
#include "backup/backup_rules.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "backup_window_fixture.h"
#include "support/test_environment.h"
#include "window_test_helpers.h"

#include <QDir>
#include <QTextEdit>
#include <QTimer>

namespace {

bool any_row_contains(const QListWidget *list, const QString &text) { return !list_rows(list).filter(text).isEmpty(); }

}  // namespace

class TestMonitorBackupEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void init() { DialogScript::current().clear(); }

    void change_reaches_a_timestamp_folder_and_backup_now_copies_all()
    {
        const QString source = TestEnvironment::current().make_folder("road_source");
        const QString backup = TestEnvironment::current().make_folder("road_backup");
        QDir().mkpath(source + "/sub");
        write_file(source + "/a.txt", "first");
        write_file(source + "/sub/b.txt", "b");
        // The same folder as last time, backed up before: only later changes are copied.
        const QString earlier = keep_copy(backup, "20250101_000000", source, "a.txt");
        keep_copy(backup, "20250101_000000", source, "sub/b.txt");
        write_folders_store(source, backup, "last_monitored_folder=" + source + "\n");
        MainWindow window;
        window.show();
        QVERIFY(window.monitor && window.monitor->isRunning());
        QVERIFY(window.backup_worker && window.backup_worker->isRunning());
        verify_look(window, true, GRADIENT_RUNNING_BUTTON_STYLE);
        QTRY_VERIFY_WITH_TIMEOUT(window.status_bar->toPlainText().contains("Starting monitor for " + source),
                                 THREAD_WAIT_MS);

        // Neither is ever copied: a temporary name, and a sparse file one byte over the limit.
        write_file(source + "/~lock.txt", "lock");
        QFile big(source + "/big.bin");
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(MAX_FILE_SIZE + 1));
        big.close();

        // The watcher is ready a moment after its start line: write until the change is seen.
        const QString changed = source + "/a.txt";
        QByteArray content;
        for (int attempt = 1; attempt <= 20; ++attempt) {
            content = "version " + QByteArray::number(attempt);
            write_file(changed, content);
            if (QTest::qWaitFor([&] { return any_row_contains(window.file_list, "] Modified: " + changed); }, 3000))
                break;
        }
        QVERIFY(any_row_contains(window.file_list, "] Modified: " + changed));
        QVERIFY(window.status_bar->toPlainText().contains("Detected modified : " + changed));

        const auto copy_is_current = [&] {
            for (const QString &folder : folders_holding(backup, "a.txt"))
                if (read_file(folder + "/a.txt") == content)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(copy_is_current(), THREAD_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(any_row_contains(window.file_list, "] Backed up: " + changed), THREAD_WAIT_MS);
        const QString result = "Backup completed successfully: " + backup + "/";
        QTRY_VERIFY_WITH_TIMEOUT(window.status_bar->toPlainText().contains(result), THREAD_WAIT_MS);
        // The first notification, a change's, goes out at once; of the rest of the second
        // only the last one posted (a later change, or the run's result) is shown.
        const auto change_notified = [] {
            const QList<QStringList> calls = notify_calls();
            return !calls.isEmpty() && calls.first().size() >= 3 && calls.first().at(calls.first().size() - 3) == "--"
                   && calls.first().last().startsWith("Detected ");
        };
        QTRY_VERIFY_WITH_TIMEOUT(change_notified(), THREAD_WAIT_MS);
        // Changed files only; never the temporary name or the large file.
        QCOMPARE(folders_holding(backup, "sub/b.txt"), QStringList{earlier});
        QVERIFY(folders_holding(backup, "~lock.txt").isEmpty());
        QVERIFY(folders_holding(backup, "big.bin").isEmpty());
        QVERIFY(!any_row_contains(window.file_list, "~lock.txt"));

        // Backup Now: one run with every eligible file.
        window.manual_backup();
        QTRY_VERIFY_WITH_TIMEOUT(folders_holding(backup, "sub/b.txt").size() == 2, THREAD_WAIT_MS);
        const QString full = folders_holding(backup, "sub/b.txt").last();
        QTRY_VERIFY_WITH_TIMEOUT(read_file(full + "/a.txt") == content, THREAD_WAIT_MS);
        QVERIFY(!QFileInfo::exists(full + "/~lock.txt"));
        QVERIFY(!QFileInfo::exists(full + "/big.bin"));

        window.stop_monitor();
        verify_look(window, false, get_button_style("primary"));
        QVERIFY(window.backup_worker->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(window.monitor->isFinished(), THREAD_WAIT_MS);

        // No watcher sees an edit made while stopped; Start Monitor must still get it copied.
        write_file(source + "/sub/b.txt", "edited while stopped");
        const int copies_before = folders_holding(backup, "sub/b.txt").size();
        window.start_monitor();
        QVERIFY(window.monitor->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(folders_holding(backup, "sub/b.txt").size() == copies_before + 1, THREAD_WAIT_MS);
        QCOMPARE(read_file(folders_holding(backup, "sub/b.txt").last() + "/sub/b.txt"),
                 QByteArray("edited while stopped"));
        window.stop_monitor();
        QTRY_VERIFY_WITH_TIMEOUT(window.monitor->isFinished(), THREAD_WAIT_MS);

        // Closing asks the worker to stop and ends the event loop with 0; a close that never
        // ends the loop fails instead of hanging the run.
        QTimer::singleShot(0, &window, &QWidget::close);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QApplication::exit(1); });
        guard.start(THREAD_WAIT_MS);
        QCOMPARE(QApplication::exec(), 0);
        guard.stop();
        // The close does not wait for the worker's thread, so it may end just after the loop.
        QTRY_VERIFY_WITH_TIMEOUT(window.backup_worker->isFinished(), THREAD_WAIT_MS);
        QVERIFY(status_lines(window.status_bar).contains("Stopped monitoring " + source));
        QVERIFY(DialogScript::current().boxes().isEmpty());
    }
};

WC_TEST_MAIN(TestMonitorBackupEndToEnd)
#include "test_monitor_backup_end_to_end.moc"
