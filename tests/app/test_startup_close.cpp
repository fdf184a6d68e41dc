// The start-up sequence in this process: the main window is shown with its
// title, geometry and icon on a laptop-sized screen, and closing it ends the
// event loop with status 0.
#include "app/main_window.h"
#include "app/startup.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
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
        // A 1366 x 768 screen: the usual size, moved up just enough for the frame to fit.
        const QRect screen = window->screen()->availableGeometry();
        check(window->geometry().size() == QSize(1000, 700) && window->geometry().x() == 100, "geometry");
        check(screen.contains(window->frameGeometry()), "frame off the screen");
        check(window->frameGeometry().bottom() == screen.bottom(), "not moved up just enough");
        check(!QApplication::windowIcon().isNull(), "application icon");
        window->close();
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(close_main_window_soon)

int main(int argc, char **argv)
{
    TestEnvironment environment;
    // One screen of 1366 x 768 with drawn window frames, instead of the test platform's default.
    const QString screen_config = environment.root() + "/screen.json";
    QFile config(screen_config);
    config.open(QIODevice::WriteOnly);
    config.write(R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0, )"
                 R"("width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screen_config.toUtf8());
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
