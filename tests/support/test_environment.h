#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include "support/dialog_script.h"

// A temporary HOME, XDG_CONFIG_HOME and program folder, made before the
// application object so nothing a test does reaches the real user's files
// or the folder of the test binary. A fake notify-send stands first on PATH
// and records its arguments in notify_log().
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    static TestEnvironment &current();

    QString root() const { return root_.path(); }
    QString home() const { return root_.path() + "/home"; }
    QString config_home() const { return root_.path() + "/config"; }
    QString program_dir() const { return root_.path() + "/program"; }
    QString notify_log() const { return root_.path() + "/notify-send.log"; }
    // A fresh empty folder under the temporary root.
    QString make_folder(const QString &name) const;

private:
    QTemporaryDir root_;
};

// Like QTEST_MAIN / QTEST_GUILESS_MAIN, with the environment and a dialog
// script that fails the test on any message box nobody expected.
#define WC_TEST_MAIN_WITH(AppClass, TestObject)                                                                        \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment environment;                                                                                   \
        AppClass app(argc, argv);                                                                                      \
        DialogScript script;                                                                                           \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#define WC_TEST_MAIN(TestObject) WC_TEST_MAIN_WITH(QApplication, TestObject)
#define WC_TEST_MAIN_CORE(TestObject) WC_TEST_MAIN_WITH(QCoreApplication, TestObject)
