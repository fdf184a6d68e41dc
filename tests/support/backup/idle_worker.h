#pragma once

#include "backup/backup_worker.h"

#include <memory>
#include <utility>

// A worker whose thread runs but never takes a request, so a test sees what was
// asked of it (the flags a window set, a request waiting in force_backup).
class IdleWorker : public BackupWorker {
public:
    explicit IdleWorker(std::shared_ptr<SettingsMap> config = std::make_shared<SettingsMap>())
        : BackupWorker(std::move(config))
    {
    }

protected:
    void run() override
    {
        while (running)
            msleep(5);
    }
};
