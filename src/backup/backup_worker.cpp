#include "backup_worker.h"

#include "backup_rules.h"
#include "source_walk.h"

#include <QMutexLocker>

QString ScanEntry::path() const { return join_path(folder, name); }

BackupWorker::BackupWorker(std::shared_ptr<SettingsMap> config, QObject *parent)
    : QThread(parent), config_(std::move(config)), clock_([] { return QDateTime::currentDateTime(); })
{
}

BackupWorker::~BackupWorker() { stop(); }

void BackupWorker::request_backup() { force_backup = true; }

void BackupWorker::stop()
{
    running = false;
    wait();
}

void BackupWorker::set_config(std::shared_ptr<SettingsMap> config)
{
    QMutexLocker lock(&config_mutex_);
    config_ = std::move(config);
}

std::shared_ptr<SettingsMap> BackupWorker::config() const
{
    QMutexLocker lock(&config_mutex_);
    return config_;
}

bool BackupWorker::is_temp_file(const QString &file_path) { return ::is_temp_file(file_path); }

void BackupWorker::record_mod_time(const QString &path, ModTime time)
{
    QMutexLocker lock(&times_mutex_);
    file_mod_times_.insert(path, time);
}

std::optional<ModTime> BackupWorker::recorded_mod_time(const QString &path) const
{
    QMutexLocker lock(&times_mutex_);
    const auto found = file_mod_times_.constFind(path);
    if (found == file_mod_times_.constEnd())
        return std::nullopt;
    return *found;
}

QHash<QString, ModTime> BackupWorker::file_mod_times() const
{
    QMutexLocker lock(&times_mutex_);
    return file_mod_times_;
}

void BackupWorker::record_current_mod_times(const QString &) {}
QList<ScanEntry> BackupWorker::get_all_files(const QString &source) { return scan(source, false); }
QList<ScanEntry> BackupWorker::get_changed_files(const QString &source) { return scan(source, true); }
QList<ScanEntry> BackupWorker::scan(const QString &, bool) { return {}; }
QString BackupWorker::skip_folder() const { return {}; }
QString BackupWorker::make_timestamp_folder(const QString &) { return {}; }
void BackupWorker::perform_backup() {}
void BackupWorker::cleanup_old_backups() {}

void BackupWorker::set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

void BackupWorker::run() {}
