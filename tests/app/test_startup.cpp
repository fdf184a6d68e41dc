/*
 * Starts the built program as a child process in a home folder made for the test and judges it
 * from outside, by its exit code, its output streams and the files it leaves. One test blocks the
 * log folder and expects a quick failure. The other gives a usable home, expects the program to
 * keep running, and then ends it.
 */
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

// Runs the built program itself, offscreen, with a temporary HOME.
class TestStartup : public QObject {
    Q_OBJECT

    static QString program() { return qEnvironmentVariable("WENDLECOVE_BIN_DIR") + "/wendlecove"; }

    static QProcessEnvironment environment_with_home(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        // An XDG_CONFIG_HOME inherited from the system environment would win over HOME and lead to
        // the real user's settings.
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

private slots:
    void plain_file_in_place_of_log_folder_exits_1()
    {
        const QString home = TestEnvironment::current().make_folder("plain_file_home");
        // An empty file takes the log folder's name, so no folder can be made there.
        QFile plain(home + "/.wendlecove_logs");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        QProcess process;
        process.setProcessEnvironment(environment_with_home(home));
        process.start(program(), {});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(!process.readAllStandardError().isEmpty());
        QVERIFY(process.readAllStandardOutput().isEmpty());
        // The program must not have replaced the file by a folder.
        QVERIFY(QFileInfo(home + "/.wendlecove_logs").isFile());
    }

    void runs_silently_and_logs_to_home()
    {
        const QString home = TestEnvironment::current().make_folder("quiet_home");
        QProcess process;
        process.setProcessEnvironment(environment_with_home(home));
        process.start(program(), {});
        QVERIFY(process.waitForStarted(20000));
        QVERIFY(!process.waitForFinished(2500));  // still running: the window is up
        process.terminate();
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QVERIFY(QFileInfo(home + "/.wendlecove_logs/wendlecove.log").isFile());
    }
};

WC_TEST_MAIN_CORE(TestStartup)
#include "test_startup.moc"
