// The start-up sequence in this process: the main window is shown with its
// title, geometry and icon, and closing it ends the event loop with status 0.
#include "app/main_window.h"
#include "app/startup.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

QStringList failures;

void check(bool ok, const char *what)
{
    if (!ok)
        failures << what;
}

void close_main_window_soon()
{
    QTimer::singleShot(300, [] {
        MainWindow *window = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<MainWindow *>(widget))
                window = candidate;
        check(window != nullptr, "no main window");
        if (!window) {
            QApplication::exit(2);
            return;
        }
        check(window->isVisible(), "window not shown");
        check(window->windowTitle() == "Wendlecove - Folder Monitor & Backup Tool", "title");
        check(window->geometry() == QRect(100, 100, 1000, 700), "geometry");
        check(!QApplication::windowIcon().isNull(), "application icon");
        window->close();
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(close_main_window_soon)

int main(int argc, char **argv)
{
    TestEnvironment environment;
    // The program's assets are the source tree's.
    QDir().mkpath(environment.program_dir() + "/assets");
    QFile::copy(qEnvironmentVariable("WENDLECOVE_SOURCE_DIR") + "/assets/icon.png",
                environment.program_dir() + "/assets/icon.png");
    const int status = run_wendlecove(argc, argv);
    check(status == 0, "exit status not 0");
    for (const QString &failure : failures)
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(failure));
    return failures.isEmpty() ? 0 : 1;
}
