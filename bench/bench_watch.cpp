// wendlecove_bench watch DIR: sets up the monitor's recursive watch of DIR (the
// native backend, as the monitor makes it) and prints how long start() took.
#include "backup/recursive_watcher.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <stdexcept>

int bench_watch(int argc, char **argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: wendlecove_bench watch DIR\n");
        return 2;
    }
    WatchEventHandler ignore_all;
    const std::unique_ptr<RecursiveWatcher> watcher = make_recursive_watcher();
    watcher->schedule(&ignore_all, QString::fromLocal8Bit(argv[0]), true);
    QElapsedTimer timer;
    timer.start();
    try {
        watcher->start();
    } catch (const std::runtime_error &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    std::printf("%.6f\n", elapsed / 1e9);
    watcher->stop();
    watcher->join();
    return 0;
}
