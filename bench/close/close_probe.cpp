// wendlecove_close_probe COPIES [STATUS_LINES]: runs the program as it starts (run_wendlecove,
// with the settings of the store that HOME and XDG_CONFIG_HOME lead to) and, once the first
// run of its backup worker has copied COPIES files, closes the main window as the user would.
// COPIES 0 closes as soon as the worker's thread runs (its look at the files on start, or
// the first scan); COPIES -1 once the run has handled its last file (the flush and the
// clean-up). STATUS_LINES lines are put in the status log before the close.
// Prints the moment of the close (CLOCK_REALTIME, ns), the seconds until the window was
// gone (its hide event) and until the close returned, the files the run had copied by then
// and whether the worker still ran; then the seconds from the close until the worker's and
// the monitor's threads ended, the event loop quit, the window was destroyed and
// run_wendlecove returned.
#include "app/main_window.h"
#include "app/startup.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"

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
std::atomic<bool> all_handled{false};  // the run's progress reached 100
int close_after = 1;
int status_lines = 0;
QElapsedTimer since_close;
double hidden_after = -1;  // seconds from the close to the window's hide event

// Seconds since the close of each step of the end, set on the thread that saw it.
struct EndStep {
    const char *name;
    std::atomic<double> after{-1};
};
EndStep worker_ended{"worker_ended_s"};
EndStep monitor_ended{"monitor_ended_s"};
EndStep loop_quit{"loop_quit_s"};
EndStep window_destroyed{"window_destroyed_s"};

void note(EndStep &step)
{
    if (since_close.isValid())
        step.after = since_close.nsecsElapsed() / 1e9;
}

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

// The ends of the window's threads, seen on those threads.
void watch_the_end(MainWindow *window)
{
    BackupWorker *worker = window->backup_worker.get();
    QObject::connect(
        worker, &QThread::finished, worker, [] { note(worker_ended); }, Qt::DirectConnection);
    if (FolderMonitor *monitor = window->monitor.get())
        QObject::connect(
            monitor, &QThread::finished, monitor, [] { note(monitor_ended); }, Qt::DirectConnection);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { note(loop_quit); });
    QObject::connect(window, &QObject::destroyed, [] { note(window_destroyed); });
}

void close_when_the_run_is_under_way()
{
    auto *poll = new QTimer(qApp);
    poll->setTimerType(Qt::PreciseTimer);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        MainWindow *window = main_window();
        if (!window || !window->backup_worker || !window->backup_worker->isRunning())
            return;
        static bool counting = false;
        if (!counting) {
            counting = true;
            BackupWorker *worker = window->backup_worker.get();
            QObject::connect(
                worker, &BackupWorker::backed_up, worker, [] { ++copied; }, Qt::DirectConnection);
            QObject::connect(
                worker, &BackupWorker::progress, worker,
                [](int percent) { all_handled = all_handled || percent == 100; }, Qt::DirectConnection);
            for (int line = 0; line < status_lines; ++line)
                window->append_status(QStringLiteral("Status line %1 put in the log before the close").arg(line));
        }
        if (close_after < 0 ? !all_handled : copied < close_after)
            return;
        poll->stop();
        window->installEventFilter(new HideWatch);
        watch_the_end(window);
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
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: wendlecove_close_probe COPIES [STATUS_LINES]\n");
        return 2;
    }
    close_after = std::atoi(argv[1]);
    if (argc == 3)
        status_lines = std::atoi(argv[2]);
    const int status = run_wendlecove(1, argv);
    const double returned = since_close.nsecsElapsed() / 1e9;
    for (const EndStep *step : {&worker_ended, &monitor_ended, &loop_quit, &window_destroyed})
        std::printf("%s %.6f ", step->name, step->after.load());
    std::printf("returned_after_close_s %.6f status %d copied_in_all %d\n", returned, status, copied.load());
    return status;
}
