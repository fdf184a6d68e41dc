/*
 * Writes through the logger into a real file under the test home and reads the lines back to check
 * format, threshold and whole lines under threads. The file is kept from one test to the next, so
 * the later tests look at its last line or at the lines added since a remembered count. The final
 * test points HOME elsewhere for a while to make the setup fail.
 */
#include "base/logging.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <thread>

class TestLogging : public QObject {
    Q_OBJECT

    static QString log_path() { return TestEnvironment::current().home() + "/.wendlecove_logs/wendlecove.log"; }

private slots:
    void appends_formatted_lines()
    {
        QDir().mkpath(TestEnvironment::current().home() + "/.wendlecove_logs");
        QFile earlier(log_path());
        // WriteOnly empties the file first, so it holds exactly one line. The four lines counted
        // below are this one and three logged ones, which shows that the setup appends.
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier line\n");
        earlier.close();

        setup_logging();
        QCOMPARE(logger().file_path(), log_path());
        logger().info("Removed old backup: /b/20250723_141502");
        logger().warning("Überwachung läuft");
        logger().error("Error x");

        const QStringList all = log_lines();
        QCOMPARE(all.size(), 4);
        QCOMPARE(all.at(0), QString("earlier line"));
        const QRegularExpression format(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - (INFO|WARNING|ERROR) - .+$)");
        for (int i = 1; i < 4; ++i)
            QVERIFY2(format.match(all.at(i)).hasMatch(), qPrintable(all.at(i)));
        QVERIFY(all.at(1).endsWith(" - INFO - Removed old backup: /b/20250723_141502"));
        QVERIFY(all.at(2).endsWith(" - WARNING - Überwachung läuft"));
        QVERIFY(all.at(3).endsWith(" - ERROR - Error x"));
    }

    void qt_warnings_reach_the_log()
    {
        setup_logging();
        qWarning("a toolkit warning");
        qDebug("below the threshold");
        const QStringList all = log_lines();
        // The debug message was sent after the warning, so the warning being last already means
        // that nothing was written for it.
        QVERIFY(all.last().endsWith(" - WARNING - a toolkit warning"));
        QVERIFY(!all.join('\n').contains("below the threshold"));
    }

    void lines_of_threads_never_interleave()
    {
        setup_logging();
        const int before = int(log_lines().size());
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 200; ++i)
                    logger().info(QString("thread %1 line %2 ").arg(t).arg(i) + QString(200, QChar('x')));
            });
        for (auto &thread : threads)
            thread.join();
        const QStringList added = log_lines().mid(before);
        // Four threads with 200 lines each give 800; a lost or split line changes the count.
        QCOMPARE(added.size(), 800);
        const QRegularExpression whole(R"( - INFO - thread \d line \d+ x{200}$)");
        for (const QString &line : added)
            QVERIFY(whole.match(line).hasMatch());
    }

    void plain_file_in_place_of_log_folder_fails()
    {
        const QString home = TestEnvironment::current().make_folder("other_home");
        QFile plain(home + "/.wendlecove_logs");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // The setup takes the home folder from HOME, and no log folder can be created where a
        // plain file has that name. The old value is put back afterwards, as the environment
        // belongs to the whole process.
        qputenv("HOME", home.toUtf8());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, setup_logging());
        qputenv("HOME", TestEnvironment::current().home().toUtf8());
        QVERIFY(QFileInfo(home + "/.wendlecove_logs").isFile());
    }
};

WC_TEST_MAIN_CORE(TestLogging)
#include "test_logging.moc"
