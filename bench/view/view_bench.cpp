// wendlecove_view_bench FIRST SECOND: opens the comparison dialog on the two files
// and the version browser on a backup of both (links), as the user would, and
// prints for each step the seconds until its text is shown and the longest time
// the GUI thread did not answer (a 5 ms timer's largest gap) on the way.
#include "history/file_comparison_thread.h"
#include "history/ui/file_comparison_dialog.h"
#include "history/ui/line_view.h"
#include "history/ui/version_browser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Records the largest gap between the ticks of a 5 ms timer on the GUI thread.
class StallProbe : public QObject {
public:
    StallProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { longest_ = std::max(longest_, since_.restart()); });
        timer_.start(5);
        since_.start();
    }
    void reset()
    {
        longest_ = 0;
        since_.restart();
    }
    // The largest gap so far, the 5 ms of the timer itself taken off.
    double longest_seconds() const { return std::max<qint64>(0, std::max(longest_, since_.elapsed()) - 5) / 1000.0; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Runs step (a call on the GUI thread), then the event loop until done() holds;
// prints the time to that point and the longest stall, counting the call itself.
void measure(StallProbe &probe, const char *what, const std::function<void()> &step, const std::function<bool()> &done)
{
    probe.reset();
    QElapsedTimer clock;
    clock.start();
    step();
    const double call = clock.elapsed() / 1000.0;
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // A few more turns, so a paint that follows the text is counted too.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("%-28s shown %7.3f s   call %6.3f s   longest stall %6.3f s\n", what, clock.elapsed() / 1000.0, call,
                std::max(call, probe.longest_seconds()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: wendlecove_view_bench FIRST SECOND\n");
        return 2;
    }
    const QString first = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString second = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    StallProbe probe;
    {
        FileComparisonDialog dialog(first, second, "first", "second");
        measure(
            probe, "comparison: open", [&] { dialog.show(); }, [&] { return !dialog.comparison_pending(); });
        std::printf("%-28s %lld lines\n", "comparison: diff", qlonglong(dialog.text_edit->line_count()));
        for (const char *step : {"comparison: to simple", "comparison: to detailed"})
            measure(
                probe, step, [&] { dialog.toggle_view_mode(); }, [] { return true; });
        measure(
            probe, "comparison: scroll to end",
            [&] {
                dialog.text_edit->verticalScrollBar()->setValue(dialog.text_edit->verticalScrollBar()->maximum());
                dialog.text_edit->viewport()->repaint();
            },
            [] { return true; });
    }

    // The version browser of a file whose two versions are the two files.
    QTemporaryDir work;
    const QString name = QFileInfo(first).fileName().endsWith(".txt") ? QFileInfo(first).fileName() : "file.txt";
    QDir().mkpath(work.path() + "/source");
    QFile::link(first, work.path() + "/source/" + name);
    for (const auto &[folder, target] : {std::pair{"20250101_000000", second}, std::pair{"20250102_000000", first}}) {
        QDir().mkpath(work.path() + "/backup/" + folder);
        QFile::link(target, work.path() + "/backup/" + folder + "/" + name);
    }
    {
        VersionBrowser *browser = nullptr;
        measure(
            probe, "version browser: open",
            [&] {
                browser = new VersionBrowser(work.path() + "/source/" + name, work.path() + "/backup",
                                             work.path() + "/source");
                browser->show();
            },
            [&] { return !browser->preview_pending(); });
        std::printf("%-28s %lld lines\n", "version browser: preview", qlonglong(browser->preview->line_count()));
        measure(
            probe, "version browser: select", [&] { browser->version_list->setCurrentRow(1); },
            [&] { return !browser->preview_pending(); });
        delete browser;
    }
    FileComparisonThread::wait_for_all();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
