// wendlecove_bench backup SRC BACKUP: one full backup run of SRC into a new timestamp
// folder under BACKUP, as the worker makes it, and the counts it reached.
#include "backup/backup_worker.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <exception>

int bench_backup(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlecove_bench backup SRC BACKUP\n");
        return 2;
    }
    auto settings = std::make_shared<SettingsMap>(QVariantMap{{SOURCE_FOLDER_KEY, QString::fromLocal8Bit(argv[0])},
                                                              {BACKUP_FOLDER_KEY, QString::fromLocal8Bit(argv[1])},
                                                              {NOTIFY_ON_BACKUP_KEY, false}});
    BackupWorker worker(settings);
    worker.need_full_backup = true;
    int copied = 0, failed = 0;
    QObject::connect(&worker, &BackupWorker::backed_up, [&copied] { ++copied; });
    QObject::connect(&worker, &BackupWorker::status, [&failed](const QString &text) {
        if (text.startsWith(QStringLiteral("Failed to backup")))
            ++failed;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QElapsedTimer timer;
    timer.start();
    try {
        worker.perform_backup();  // on this thread: the run alone, no loop around it
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::printf("copied %d failed %d seconds %.6f\n", copied, failed, timer.nsecsElapsed() / 1e9);
    return failed == 0 ? 0 : 1;
}
