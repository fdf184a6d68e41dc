// wendlecove_bench seed SRC BACKUP: what a new worker does first with nothing due: it
// records the files of SRC whose newest copy under BACKUP holds their current state, of
// the copies that the clean-up after the next run keeps.
#include "backup/backup_worker.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <exception>

int bench_seed(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlecove_bench seed SRC BACKUP\n");
        return 2;
    }
    const FolderPair folders{QString::fromLocal8Bit(argv[0]), QString::fromLocal8Bit(argv[1])};
    BackupWorker worker(std::make_shared<SettingsMap>(
        QVariantMap{{SOURCE_FOLDER_KEY, folders.source}, {BACKUP_FOLDER_KEY, folders.backup}}));
    QElapsedTimer timer;
    timer.start();
    bool left = false;
    try {
        left = worker.seed_from_backup_folder(folders);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    std::printf("recorded %lld left %s seconds %.6f\n", (long long)worker.file_mod_times().size(),
                left ? "some" : "none", timer.nsecsElapsed() / 1e9);
    return 0;
}
