// wendlecove_bench rescan SRC: records the times of SRC's files as a new worker does,
// then runs one incremental scan with nothing changed (two walks of SRC).
#include "backup/backup_worker.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

int bench_rescan(int argc, char **argv)
{
    if (argc != 1) {
        std::fprintf(stderr, "usage: wendlecove_bench rescan SRC\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[0]);
    BackupWorker worker(std::make_shared<SettingsMap>(QVariantMap{{SOURCE_FOLDER_KEY, source}}));
    QElapsedTimer timer;
    timer.start();
    worker.record_current_mod_times({source, QString()});
    const qsizetype changed = worker.get_changed_files({source, QString()}).size();
    std::printf("changed %lld seconds %.6f\n", (long long)changed, timer.nsecsElapsed() / 1e9);
    return 0;
}
