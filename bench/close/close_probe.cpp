// wendlecove_close_probe COPIES: runs the program as it starts (run_wendlecove, with the
// settings of the store that HOME and XDG_CONFIG_HOME lead to) and, once the first run of
// its backup worker has copied COPIES files, closes the main window as the user would.
// Prints the moment of the close (CLOCK_REALTIME, ns), the seconds until the window was
// gone (its hide event) and until the close returned, the files the run had copied by then and whether the worker still
// ran, and at the end the seconds from the close until run_wendlecove returned.
#include "app/main_window.h"
#include "app/startup.h"
#include "backup/backup_worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<int> copied{0};
int close_after = 1;
QElapsedTimer since_close;
double hidden_after = -1;  // seconds from the close to the window's hide event

// Notes when the window is hidden: it may be before the close returns.
class HideWatch : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && hidden_after < 0 && since_close.isValid())
            hidden_after = since_close.nsecsElapsed() / 1e9;
        return QObject::eventFilter(watched, event);
    }
};

long long realtime_ns()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

MainWindow *main_window()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    return nullptr;
}

void close_when_the_run_is_under_way()
{
    auto *poll = new QTimer(qApp);
    poll->setTimerType(Qt::PreciseTimer);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        MainWindow *window = main_window();
        if (!window || !window->backup_worker)
            return;
        static bool counting = false;
        if (!counting) {
            counting = true;
            BackupWorker *worker = window->backup_worker.get();
            QObject::connect(
                worker, &BackupWorker::backed_up, worker, [] { ++copied; }, Qt::DirectConnection);
        }
        if (copied < close_after)
            return;
        poll->stop();
        window->installEventFilter(new HideWatch);
        const long long closed_at = realtime_ns();
        since_close.start();
        window->close();
        const double returned = since_close.nsecsElapsed() / 1e9;
        std::printf("close_at_ns %lld\nwindow_gone_s %.6f close_returned_s %.6f visible %d\n"
                    "copied_at_close %d worker_running %d\n",
                    closed_at, hidden_after, returned, int(window->isVisible()), copied.load(),
                    int(window->backup_worker->isRunning()));
        std::fflush(stdout);
    });
    poll->start(5);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(close_when_the_run_is_under_way)

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlecove_close_probe COPIES\n");
        return 2;
    }
    close_after = std::atoi(argv[1]);
    const int status = run_wendlecove(1, argv);
    std::printf("returned_after_close_s %.6f status %d copied_in_all %d\n", since_close.nsecsElapsed() / 1e9, status,
                copied.load());
    return status;
}
