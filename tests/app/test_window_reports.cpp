// What the window shows of the worker's and the monitor's reports: the progress
// bar, the status log, the Recent Changes lines, desktop notifications and the
// backup request a change makes.
#include "app/main_window.h"
#include "backup/backup_worker.h"
#include "backup_window_fixture.h"
#include "base/settings_map.h"
#include "i18n/translations.h"
#include "support/test_environment.h"
#include "window_test_helpers.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>

namespace {

const QRegularExpression LINE(R"(^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] (.*)$)");

// text with each "{}" filled in turn.
QString filled(QString text, const QStringList &values)
{
    qsizetype from = 0;
    for (const QString &value : values) {
        from = text.indexOf("{}", from);
        text.replace(from, 2, value);
        from += value.size();
    }
    return text;
}

// The text between the first and the second ": ", which a version request reads as the path.
QString requested_path(const QString &line) { return line.section(QStringLiteral(": "), 1, 1); }

// A notification nobody should have raised would come before this one.
void verify_no_notification(MainWindow &window)
{
    window.show_notification("marker", "marker");
    QTRY_VERIFY_WITH_TIMEOUT(!notify_calls().isEmpty(), THREAD_WAIT_MS);
    QCOMPARE(notify_calls(), QList<QStringList>{notify_arguments("marker", "marker")});
}

// Sends reports as the worker and the monitor do, queued into the GUI thread.
class Reporter : public QObject {
    Q_OBJECT

signals:
    void backed_up(const QString &src_file, const QString &copy_path);
    void progress(int value);
    void file_changed(const QString &file_path, const QString &change_type);
    void status(const QString &message);
};

}  // namespace

class TestWindowReports : public QObject {
    Q_OBJECT

    QString source;
    QString backup;

    // Both folders set, automatic start off, and a worker that keeps the flags it is given.
    void give_idle_worker(MainWindow &window)
    {
        window.backup_worker = std::make_unique<IdleWorker>(window.config);
        window.backup_worker->start();
    }

private slots:
    void initTestCase()
    {
        source = TestEnvironment::current().make_folder("reports_source");
        backup = TestEnvironment::current().make_folder("reports_backup");
        write_file(source + "/a.txt", "a");
    }

    void init()
    {
        DialogScript::current().clear();
        Language.set("EN");
        clear_notify_log();
        write_folders_store(source, backup, "auto_start_monitor=false\n");
    }

    void progress_bar_shows_for_a_run_and_hides_after_it()
    {
        MainWindow window;
        // Values reach the bar in batches, so each step waits for its last value.
        window.update_progress(0);
        window.update_progress(100);  // a run of one file: never shown
        QTRY_COMPARE(window.progress_bar->value(), 100);
        QVERIFY(window.progress_bar->isHidden());

        window.update_progress(0);
        QTRY_COMPARE(window.progress_bar->value(), 0);
        QVERIFY(window.progress_bar->isHidden());
        window.update_progress(50);
        QTRY_COMPARE(window.progress_bar->value(), 50);
        QVERIFY(!window.progress_bar->isHidden());
        window.update_progress(100);
        QTRY_COMPARE(window.progress_bar->value(), 100);
        QVERIFY(!window.progress_bar->isHidden());  // hidden only after a while
        QTRY_VERIFY_WITH_TIMEOUT(window.progress_bar->isHidden(), 10000);
    }

    void status_lines_are_plain_and_followed()
    {
        MainWindow window;
        window.update_status("Performing full backup to /b/20250723_141502");
        window.update_status("Backed up: /src/<b>x</b>.txt");
        // Reported lines come in batches.
        QTRY_COMPARE(status_lines(window.status_bar),
                     (QStringList{"Performing full backup to /b/20250723_141502", "Backed up: /src/<b>x</b>.txt"}));
        QVERIFY(window.status_bar->textCursor().atEnd());
        window.on_backup_worker_finished();
        QCOMPARE(status_lines(window.status_bar).last(), QString("Backup worker stopped"));
    }

    void recent_changes_lines_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("change_type");  // empty: a copy's line
        QTest::addColumn<QString>("entry");
        const QString path = "/src/dir with space/r&d <1>.txt";
        QTest::newRow("modified") << "EN"
                                  << "modified"
                                  << "Modified: " + path;
        QTest::newRow("created") << "EN"
                                 << "created"
                                 << "Created: " + path;
        QTest::newRow("deleted") << "EN"
                                 << "deleted"
                                 << "Deleted: " + path;
        QTest::newRow("modified in German") << "DE"
                                            << "modified"
                                            << "Modified: " + path;
        QTest::newRow("copied") << "EN" << QString() << "Backed up: " + path;
        QTest::newRow("copied in German")
            << "DE" << QString() << filled(MultiLanguage::text("DE", "backed_up"), {path});
    }

    void recent_changes_lines()
    {
        QFETCH(QString, language);
        QFETCH(QString, change_type);
        QFETCH(QString, entry);
        const QString path = "/src/dir with space/r&d <1>.txt";
        MainWindow window;  // reads the language file, which holds none
        Language.set(language);
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, false);
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
        if (change_type.isEmpty())
            window.handle_backed_up(path, "/backup/20250723_141502/r&d <1>.txt");
        else
            window.handle_file_change(path, change_type);
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(window.file_list->count(), 1);
        const QString line = window.file_list->item(0)->text();
        const QRegularExpressionMatch match = LINE.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const QDateTime time = QDateTime::fromString(match.captured(1), "yyyy-MM-dd HH:mm:ss");
        QVERIFY2(time >= before && time <= after, qPrintable(line));
        QCOMPARE(match.captured(2), entry);
        QCOMPARE(requested_path(line), path);
    }

    void lines_are_only_added()
    {
        MainWindow window;
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, false);
        window.handle_file_change("/src/a.txt", "modified");
        window.handle_backed_up("/src/a.txt", "/b/1/a.txt");
        window.handle_file_change("/src/a.txt", "modified");
        QTRY_COMPARE(window.file_list->count(), 3);  // lines that follow closely come in a batch
        const QStringList rows = list_rows(window.file_list);
        QVERIFY(rows.at(0).endsWith("] Modified: /src/a.txt"));
        QVERIFY(rows.at(1).endsWith("] Backed up: /src/a.txt"));
        QVERIFY(rows.at(2).endsWith("] Modified: /src/a.txt"));
    }

    // Rows share one size, taken from one row: a long path followed by a short one
    // must still be shown to its end, file name included.
    void long_line_before_a_short_one_is_shown_whole()
    {
        MainWindow window;
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, false);
        const QString deep = "/src/" + QString("folder/").repeated(60) + "report.txt";
        window.handle_backed_up(deep, QString());
        window.handle_backed_up("/src/a.txt", QString());
        QTRY_COMPARE(window.file_list->count(), 2);
        QVERIFY(row_shows_whole_text(window.file_list, 0));
        window.handle_backed_up("/src/b.txt", QString());  // a later batch
        QTRY_COMPARE(window.file_list->count(), 3);
        QVERIFY(row_shows_whole_text(window.file_list, 0));
    }

    // A first full backup of a large folder: every line in the order reported, change
    // lines among them, and the progress of the last one.
    void twenty_thousand_copies_keep_every_line_in_order()
    {
        constexpr int COPIES = 20000;
        MainWindow window;
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, false);
        Reporter reporter;
        connect(&reporter, &Reporter::backed_up, &window, &MainWindow::handle_backed_up, Qt::QueuedConnection);
        connect(&reporter, &Reporter::progress, &window, &MainWindow::update_progress, Qt::QueuedConnection);
        connect(&reporter, &Reporter::file_changed, &window, &MainWindow::handle_file_change, Qt::QueuedConnection);
        for (int i = 0; i < COPIES; ++i) {
            if (i == COPIES / 2)
                emit reporter.file_changed("/src/changed.txt", "modified");
            emit reporter.backed_up(QString("/src/f%1.txt").arg(i), QString());
            emit reporter.progress(int(double(i + 1) / COPIES * 100.0));
        }
        QTRY_COMPARE_WITH_TIMEOUT(window.file_list->count(), COPIES + 1, THREAD_WAIT_MS);
        for (int row = 0, copy = 0; row < COPIES + 1; ++row) {
            const QString line = window.file_list->item(row)->text();
            const QString entry = row == COPIES / 2 ? QString("Modified: /src/changed.txt")
                                                    : QString("Backed up: /src/f%1.txt").arg(copy++);
            QVERIFY2(LINE.match(line).captured(2) == entry, qPrintable(QString::number(row) + ": " + line));
        }
        QTRY_COMPARE(window.progress_bar->value(), 100);
        QVERIFY(window.file_list->uniformItemSizes());
    }

    // A burst of reported status lines (thousands of files moved in at once): every line
    // in order, the log laid out per batch instead of per line, and a line of the window's
    // own after them.
    void status_line_burst_is_laid_out_in_batches()
    {
        constexpr int LINES = 5000;
        MainWindow window;
        Reporter reporter;
        connect(&reporter, &Reporter::status, &window, &MainWindow::update_status, Qt::QueuedConnection);
        int layouts = 0;
        connect(window.status_bar->document(), &QTextDocument::contentsChange, [&] { ++layouts; });
        for (int i = 0; i < LINES; ++i)
            emit reporter.status(QString("Detected created : /src/f%1.txt").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(status_lines(window.status_bar).size(), LINES, THREAD_WAIT_MS);
        QVERIFY2(layouts < LINES / 10, qPrintable(QString::number(layouts)));
        window.update_status("Backup completed successfully: /b/20250723_141502");
        window.on_backup_worker_finished();
        const QStringList lines = status_lines(window.status_bar);
        QCOMPARE(lines.size(), LINES + 2);
        for (int i = 0; i < LINES; ++i)
            QCOMPARE(lines.at(i), QString("Detected created : /src/f%1.txt").arg(i));
        QCOMPARE(lines.at(LINES), QString("Backup completed successfully: /b/20250723_141502"));
        QCOMPARE(lines.last(), QString("Backup worker stopped"));
    }

    // A run where every copy fails: every status line in the order reported, with a
    // line of the window's own among them while the rest still waits to be shown.
    void twenty_thousand_failures_keep_every_status_line_in_order()
    {
        constexpr int FAILURES = 20000;
        MainWindow window;
        Reporter reporter;
        connect(&reporter, &Reporter::status, &window, &MainWindow::update_status, Qt::QueuedConnection);
        const auto failure = [](int i) {
            return QString("Failed to backup /src/f%1.txt, No space left on device").arg(i);
        };
        for (int i = 0; i < FAILURES; ++i) {
            if (i == FAILURES / 2)
                QMetaObject::invokeMethod(
                    &window, [&window] { window.on_backup_worker_finished(); }, Qt::QueuedConnection);
            emit reporter.status(failure(i));
        }
        QTRY_COMPARE_WITH_TIMEOUT(window.status_bar->document()->blockCount(), FAILURES + 1, THREAD_WAIT_MS);
        const QStringList lines = window.status_bar->toPlainText().split('\n');
        QCOMPARE(lines.size(), FAILURES + 1);
        for (int row = 0, copy = 0; row < FAILURES + 1; ++row) {
            const QString expected = row == FAILURES / 2 ? QString("Backup worker stopped") : failure(copy++);
            QVERIFY2(lines.at(row) == expected, qPrintable(QString::number(row) + ": " + lines.at(row)));
        }
        QVERIFY(window.status_bar->textCursor().atEnd());
    }

    // A burst of changes with a backup's result among them: every line listed, one
    // notification at once and the last one after the second, instead of one per report.
    void notifications_at_most_one_a_second_data()
    {
        QTest::addColumn<QString>("backup_at");  // where the backup's result comes among the changes
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        const QString backup = "Backup completed successfully: /b/20250723_141502";
        QTest::newRow("changes only") << QString() << "Detected Created: f000.txt"
                                      << "Detected Created: f299.txt";
        QTest::newRow("a backup first") << "first" << backup << "Detected Created: f299.txt";
        QTest::newRow("a backup amid the changes") << "amid"
                                                   << "Detected Created: f000.txt"
                                                   << "Detected Created: f299.txt";
        QTest::newRow("a backup last") << "last"
                                       << "Detected Created: f000.txt" << backup;
    }
    void notifications_at_most_one_a_second()
    {
        QFETCH(QString, backup_at);
        QFETCH(QString, first);
        QFETCH(QString, last);
        MainWindow window;
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, true);
        // As the worker's notification signal reaches the window.
        const auto backup_result = [&window] {
            window.show_notification("Backup Complete.", "Backup completed successfully: /b/20250723_141502");
        };
        if (backup_at == "first")
            backup_result();
        for (int i = 0; i < 300; ++i) {
            if (i == 150 && backup_at == "amid")
                backup_result();
            window.handle_file_change(QString("/src/f%1.txt").arg(i, 3, 10, QChar('0')), "created");
        }
        if (backup_at == "last")
            backup_result();
        QTRY_COMPARE(window.file_list->count(), 300);
        QTRY_COMPARE_WITH_TIMEOUT(notify_calls().size(), 2, THREAD_WAIT_MS);
        QCOMPARE(notify_calls().at(0).last(), first);
        QCOMPARE(notify_calls().at(1).last(), last);
    }

    void notification_names_the_program_and_its_icon()
    {
        const QString icon = TestEnvironment::current().program_dir() + "/assets/icon.png";
        QDir().mkpath(QFileInfo(icon).path());
        write_file(icon, "png");
        MainWindow window;
        window.show_notification("title", "message");
        QTRY_VERIFY_WITH_TIMEOUT(!notify_calls().isEmpty(), THREAD_WAIT_MS);
        QFile::remove(icon);
        QCOMPARE(notify_calls(), (QList<QStringList>{{"--app-name=Wendlecove", "-i", icon, "--", "title", "message"}}));
    }

    void change_notification_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("change_type");
        QTest::addColumn<bool>("notify");
        QTest::newRow("modified") << "EN"
                                  << "modified" << true;
        QTest::newRow("deleted") << "EN"
                                 << "deleted" << true;
        QTest::newRow("modified in German") << "DE"
                                            << "modified" << true;
        QTest::newRow("notify_on_change off") << "EN"
                                              << "modified" << false;
    }

    void change_notification()
    {
        QFETCH(QString, language);
        QFETCH(QString, change_type);
        QFETCH(bool, notify);
        MainWindow window;  // reads the language file, which holds none
        Language.set(language);
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, notify);
        window.handle_file_change("/src/sub/report.txt", change_type);
        if (!notify) {
            verify_no_notification(window);
            return;
        }
        const QString time = LINE.match(window.file_list->item(0)->text()).captured(1);
        const QString word = MultiLanguage::text(language, "file_change_" + change_type);
        const QStringList expected =
            notify_arguments(filled(MultiLanguage::text(language, "file_changed_notification"), {time}),
                             filled(MultiLanguage::text(language, "detected_change_message"), {word, "report.txt"}));
        QTRY_VERIFY_WITH_TIMEOUT(!notify_calls().isEmpty(), THREAD_WAIT_MS);
        QCOMPARE(notify_calls(), QList<QStringList>{expected});
    }

    void notification_texts_are_data()
    {
        MainWindow window;
        // A shell would make these files, inside the test's own folder.
        const QString tick = TestEnvironment::current().root() + "/tick";
        const QString semi = TestEnvironment::current().root() + "/semi";
        const QString title = "--help \"q\" $HOME `touch " + tick + "`; touch " + semi;
        window.show_notification(title, "a<b>&c.txt");
        QTRY_VERIFY_WITH_TIMEOUT(!notify_calls().isEmpty(), THREAD_WAIT_MS);
        // The service reads the body as markup, so it goes escaped to show as it is.
        QCOMPARE(notify_calls(), QList<QStringList>{notify_arguments(title, "a&lt;b&gt;&amp;c.txt")});
        QVERIFY(!QFile::exists(tick));
        QVERIFY(!QFile::exists(semi));
    }

    void change_requests_backup_data()
    {
        QTest::addColumn<QString>("change_type");
        QTest::addColumn<bool>("backup_folder");
        QTest::addColumn<bool>("worker_running");
        QTest::addColumn<bool>("requested");
        QTest::newRow("modified") << "modified" << true << true << true;
        QTest::newRow("created") << "created" << true << true << true;
        QTest::newRow("deleted") << "deleted" << true << true << false;
        QTest::newRow("no backup folder") << "modified" << false << true << false;
        QTest::newRow("worker stopped") << "modified" << true << false << false;
    }

    void change_requests_backup()
    {
        QFETCH(QString, change_type);
        QFETCH(bool, backup_folder);
        QFETCH(bool, worker_running);
        QFETCH(bool, requested);
        MainWindow window;
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, false);
        give_idle_worker(window);
        if (!worker_running)
            window.backup_worker->stop();
        if (!backup_folder)
            window.config->set_value(BACKUP_FOLDER_KEY, QString());
        // A Backup Now not yet taken up: the change must not shrink it to the changed files.
        window.backup_worker->need_full_backup = true;
        window.handle_file_change(source + "/a.txt", change_type);
        QCOMPARE(window.backup_worker->force_backup.load(), requested);
        QVERIFY(window.backup_worker->need_full_backup);
    }

    void missing_notify_send_costs_no_backup_request()
    {
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", TestEnvironment::current().make_folder("empty_path").toUtf8());
        MainWindow window;
        give_idle_worker(window);
        window.handle_file_change(source + "/a.txt", "modified");
        qputenv("PATH", path);
        QVERIFY(window.backup_worker->force_backup);
        QCOMPARE(window.file_list->count(), 1);
        QVERIFY(DialogScript::current().boxes().isEmpty());
        QVERIFY(window.status_bar->toPlainText().isEmpty());
    }

    void backup_notification_follows_notify_on_backup_data()
    {
        QTest::addColumn<bool>("notify");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void backup_notification_follows_notify_on_backup()
    {
        QFETCH(bool, notify);
        const QString earlier = TestEnvironment::current().make_folder("notify_backup");
        QDir().mkpath(earlier + "/20250723_141502");  // earlier runs: this one notifies
        write_folders_store(source, earlier, "last_monitored_folder=" + source + "\nnotify_on_change=false\n");
        MainWindow window;
        QVERIFY(window.backup_worker && window.backup_worker->isRunning());
        // Saved from the Settings page, as the user would; the running worker gets the change.
        window.notify_backup_check->setChecked(notify);
        DialogScript::current().expect_message();
        window.save_settings_clicked();

        window.manual_backup();
        const auto result_line = [&window] {
            const QStringList lines = status_lines(window.status_bar).filter("Backup completed successfully: ");
            return lines.isEmpty() ? QString() : lines.first();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!result_line().isEmpty(), THREAD_WAIT_MS);
        if (notify) {
            QTRY_VERIFY_WITH_TIMEOUT(!notify_calls().isEmpty(), THREAD_WAIT_MS);
            QCOMPARE(notify_calls(), QList<QStringList>{notify_arguments("Backup Complete.", result_line())});
        } else {
            window.backup_worker->stop();
            QCoreApplication::sendPostedEvents();  // every report of the run has arrived
            verify_no_notification(window);
        }
    }
};

WC_TEST_MAIN(TestWindowReports)
#include "test_window_reports.moc"
