#include "backup/backup_worker.h"

#include "backup/backup_layout.h"
#include "backup/backup_rules.h"
#include "backup/timestamp_folders.h"
#include "base/file_copy.h"
#include "base/join_path.h"
#include "base/logging.h"
#include "base/source_walk.h"
#include "i18n/translations.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <stdexcept>
#include <sys/stat.h>

namespace {

constexpr unsigned long PASS_PAUSE_MS = 1000;
constexpr unsigned long ERROR_PAUSE_MS = 5000;

// Whether folder is the source folder or one of its parents, links resolved: a user
// working in a folder kept inside an old timestamp folder must never lose it.
bool holds_source(const QString &folder, const QString &source)
{
    const QString canonical_source = source.isEmpty() ? QString() : QFileInfo(source).canonicalFilePath();
    const QString canonical_folder = QFileInfo(folder).canonicalFilePath();
    return !canonical_source.isEmpty() && !canonical_folder.isEmpty()
           && (canonical_source == canonical_folder || canonical_source.startsWith(canonical_folder + u'/'));
}

// The folder key of a folder text: without trailing separators, which only the source
// folder's own text may carry, so "src/" and "src" name one folder.
QString folder_key(const QString &folder)
{
    qsizetype end = folder.size();
    while (end > 1 && folder.at(end - 1) == u'/')
        --end;
    return folder.left(end);
}

std::pair<QString, QString> split_path(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    return {folder_key(path.left(cut + 1)), path.mid(cut + 1)};
}

const FileRecord *find_record(const RecordsByFolder &all, const QString &folder, const QString &name)
{
    const auto records = all.constFind(folder);
    if (records == all.constEnd())
        return nullptr;
    const auto found = records->constFind(name);
    return found == records->constEnd() ? nullptr : &*found;
}

// The records of the walk's current folder, looked up once per folder: the walk hands
// every file of a folder the same shared text.
class FolderCursor {
public:
    explicit FolderCursor(RecordsByFolder &all) : all_(all) {}
    QHash<QString, FileRecord> &records(const QString &folder)
    {
        if (!records_ || folder.constData() != folder_.constData()) {
            folder_ = folder;  // kept, so no other folder's text can reuse its memory
            records_ = &all_[folder_key(folder)];
        }
        return *records_;
    }

private:
    RecordsByFolder &all_;
    QString folder_;
    QHash<QString, FileRecord> *records_ = nullptr;
};

// Ends the start-up walks when the worker is stopped.
struct LookStopped {};

bool is_regular_file(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

QString ScanEntry::path() const { return join_path(folder, name); }

BackupWorker::BackupWorker(std::shared_ptr<SettingsMap> config, QObject *parent)
    : QThread(parent), config_(std::move(config)),
      // UTC: read once per copy, and the local zone costs a look at the zone file each time.
      clock_([] { return QDateTime::currentDateTimeUtc(); }), wait_ms_([this](int ms) { pause(ms); })
{
}

BackupWorker::~BackupWorker() { stop(); }

void BackupWorker::request_backup() { force_backup = true; }

void BackupWorker::request_stop()
{
    running = false;
    stop_.request();
}

void BackupWorker::stop()
{
    request_stop();
    if (QThread::currentThread() != this)
        wait();
}

void BackupWorker::pause(unsigned long ms) { stop_.sleep_for(qint64(ms)); }

void BackupWorker::request_full_backup()
{
    need_full_backup = true;
    request_backup();
}

void BackupWorker::take_over(BackupWorker &previous)
{
    previous.stop();
    if (previous.need_full_backup)
        need_full_backup = true;
    if (previous.force_backup)
        force_backup = true;
}

void BackupWorker::discard_pending()
{
    need_full_backup = false;
    force_backup = false;
}

void BackupWorker::look_at_files_on_start() { look_on_start_ = true; }

void BackupWorker::look_at_files()
{
    try {
        if (need_full_backup || seed_from_backup_folder(folder_pair()))
            force_backup = true;
    } catch (const std::exception &error) {
        // Nothing is recorded, so the run copies every file; it reports the fault itself.
        logger().error(QStringLiteral("Cannot compare the files with their copies: ")
                       + QString::fromUtf8(error.what()));
        force_backup = true;
    }
}

bool BackupWorker::seed_from_backup_folder(const FolderPair &folders)
{
    struct Found {
        QString folder;
        QString name;
        QString relative;
        FileState state;
    };
    QList<Found> found;
    QHash<QString, FileState> states;
    QList<Found> recorded;  // with a current copy, or no run copies them
    const QString source_prefix = join_path(folders.source, QString());
    bool left = false;
    try {
        walk_source_files(folders.source, folders.backup,
                          [&](const QString &folder, const QString &name, const FileStatus &status) {
                              if (!running)
                                  throw LookStopped{};
                              if (!status.folder && is_temp_file(name))
                                  return;
                              // Said by the run it leads to, not here.
                              if (status.unreachable) {
                                  left = true;
                                  return;
                              }
                              const QString path = join_path(folder, name);
                              if (!status.ok) {
                                  logger().error(translate("log_error_getting_mtime", {path, status.error}));
                                  return;
                              }
                              Found file{folder, name, path.mid(source_prefix.size()), {status.size, status.mtime_ns}};
                              if (status.size > MAX_FILE_SIZE) {
                                  recorded.append(file);
                                  return;
                              }
                              states.insert(file.relative, file.state);
                              found.append(file);
                          });
    } catch (const LookStopped &) {
        return false;
    }
    const QHash<QString, QString> current = current_copies(folders.source, folders.backup, states,
                                                           file_time_tick(folders.source), [this] { return !running; });
    if (!running)
        return false;
    for (const Found &file : std::as_const(found)) {
        // The content comparisons read whole files: a stop must not wait for them all.
        if (!running)
            return false;
        const QString path = join_path(file.folder, file.name);
        const auto copy = current.constFind(file.relative);
        // A copy made within the tick of its file's time may hold an earlier write with the
        // same time: only the content tells, and the start must not leave it to a change.
        const bool kept = copy != current.constEnd() && (copy->isEmpty() || same_content(path, *copy));
        // A FIFO or device would fail its copy at every start; it has nothing to copy.
        if (kept || !is_regular_file(path))
            recorded.append(file);
        else
            left = true;
    }
    QMutexLocker lock(&times_mutex_);
    FolderCursor cursor(file_mod_times_);
    for (const Found &file : std::as_const(recorded))
        cursor.records(file.folder)
            .insert(file.name, {file.state.mtime_ns, file.state.size, current.value(file.relative)});
    return left;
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

FolderPair BackupWorker::folder_pair() const
{
    const QVariantMap values = config()->snapshot();
    return {values.value(SOURCE_FOLDER_KEY).toString(), values.value(BACKUP_FOLDER_KEY).toString()};
}

void BackupWorker::set_clock(std::function<QDateTime()> clock, std::function<void(int ms)> wait_ms)
{
    clock_ = std::move(clock);
    wait_ms_ = wait_ms ? std::move(wait_ms) : [this](int ms) { pause(ms); };
}

void BackupWorker::set_file_time_tick(std::optional<qint64> tick_ns) { file_time_tick_ = tick_ns; }

qint64 BackupWorker::file_time_tick(const QString &path) const
{
    return file_time_tick_ ? *file_time_tick_ : file_time_tick_ns(path);
}

bool BackupWorker::is_temp_file(const QString &file_path) { return ::is_temp_file(file_path); }

void BackupWorker::record_mod_time(const QString &path, const FileRecord &record)
{
    const auto [folder, name] = split_path(path);
    QMutexLocker lock(&times_mutex_);
    file_mod_times_[folder].insert(name, record);
}

void BackupWorker::forget_mod_time(const QString &path)
{
    const auto [folder, name] = split_path(path);
    QMutexLocker lock(&times_mutex_);
    const auto records = file_mod_times_.find(folder);
    if (records != file_mod_times_.end())
        records->remove(name);
}

RecordsByFolder BackupWorker::saved_mod_times() const
{
    QMutexLocker lock(&times_mutex_);
    return file_mod_times_;
}

void BackupWorker::restore_mod_times(const RecordsByFolder &times)
{
    QMutexLocker lock(&times_mutex_);
    file_mod_times_ = times;
}

std::optional<ModTime> BackupWorker::recorded_mod_time(const QString &path) const
{
    const auto [folder, name] = split_path(path);
    QMutexLocker lock(&times_mutex_);
    const FileRecord *found = find_record(file_mod_times_, folder, name);
    if (!found)
        return std::nullopt;
    return found->time;
}

RecordedFiles BackupWorker::file_mod_times() const
{
    QMutexLocker lock(&times_mutex_);
    RecordedFiles flat;
    for (auto folder = file_mod_times_.cbegin(); folder != file_mod_times_.cend(); ++folder)
        for (auto file = folder->cbegin(); file != folder->cend(); ++file)
            flat.insert(join_path(folder.key(), file.key()), file.value());
    return flat;
}

void BackupWorker::record_current_mod_times(const FolderPair &folders)
{
    const QString &skip = folders.backup;
    QMutexLocker lock(&times_mutex_);
    FolderCursor cursor(file_mod_times_);
    walk_source_files(folders.source, skip, [&](const QString &folder, const QString &name, const FileStatus &status) {
        // What cannot be reached is passed over without a word: it has nothing to record.
        if (status.unreachable || is_temp_file(name))
            return;
        if (status.ok)
            cursor.records(folder).insert(name, {status.mtime_ns, status.size, {}});
        else
            logger().error(translate("log_error_getting_mtime", {join_path(folder, name), status.error}));
    });
}

QList<ScanEntry> BackupWorker::get_all_files(const FolderPair &folders) { return scan(folders, false); }

QList<ScanEntry> BackupWorker::get_changed_files(const FolderPair &folders) { return scan(folders, true); }

QList<ScanEntry> BackupWorker::scan(const FolderPair &folders, bool changed_only)
{
    QList<ScanEntry> entries;
    QStringList skipped;  // said once the walk has let go of the times
    const QString &source = folders.source;
    const QString &skip = folders.backup;
    const ModTime began = clock_().toMSecsSinceEpoch() * 1'000'000;
    // One lock for the whole walk: the times are this thread's while the worker runs.
    QMutexLocker lock(&times_mutex_);
    FolderCursor cursor(file_mod_times_);
    walk_source_files(source, skip, [&](const QString &folder, const QString &name, const FileStatus &status) {
        // The walk of a large tree takes a while, and a file compared with its copy is read.
        if (stop_.requested())
            throw CopyStopped{};
        if (!status.folder && is_temp_file(name))
            return;
        // Listed at every run, changed or not: it has no copy.
        if (status.unreachable) {
            entries.append({folder, name, status.error});
            return;
        }
        if (!status.ok) {
            logger().warning(QStringLiteral("Cannot access file: ") + join_path(folder, name));
            return;
        }
        if (status.size > MAX_FILE_SIZE) {
            skipped.append(QStringLiteral("Skipping large file: ") + join_path(folder, name) + QStringLiteral(" (")
                           + QString::number(status.size) + QStringLiteral(" bytes)"));
            logger().warning(skipped.last());
            return;
        }
        QHash<QString, FileRecord> &records = cursor.records(folder);
        auto recorded = records.find(name);
        if (recorded == records.end()) {
            records.insert(name, {status.mtime_ns, status.size, {}});
        } else {
            // Never recorded (or forgotten after a failed copy) always counts as changed.
            if (changed_only && !changed_since(*recorded, folder, name, status, began))
                return;
            *recorded = {status.mtime_ns, status.size, {}};
        }
        entries.append({folder, name, {}});
    });
    lock.unlock();
    // No failure, yet the window must tell why the file has no copy.
    for (const QString &line : std::as_const(skipped))
        emit status(line);
    return entries;
}

bool BackupWorker::changed_since(FileRecord &recorded, const QString &folder, const QString &name,
                                 const FileStatus &status, ModTime scan_began)
{
    // Any other time counts, an older one too: a file moved or unpacked over it keeps
    // its older time, and so does every save after the clock is set back.
    if (status.mtime_ns != recorded.time || status.size != recorded.size)
        return true;
    if (recorded.check_against.isEmpty())
        return false;
    // Written again within the tick of its copy, it may carry the same time: only its
    // content tells. A copy removed by the clean-up meanwhile cannot tell, so it counts.
    const QString path = join_path(folder, name);
    if (!same_content(path, recorded.check_against))
        return true;
    // Once its time lies a tick behind the clock, a later write shows in the time. So it
    // does while the time lies more than a tick ahead: a write stamps the clock's time.
    // Kept until the clock caught up, the mark would have every run read such a file
    // whole, and copy it again once the clean-up removed the copy.
    const qint64 tick = stamping_tick_ns(status.mtime_ns, file_time_tick(path));
    if (status.mtime_ns < scan_began - tick || status.mtime_ns > scan_began + tick)
        recorded.check_against.clear();
    return false;
}

void BackupWorker::perform_backup()
{
    const FolderPair folders = folder_pair();
    if (folders.backup.isEmpty())
        throw std::runtime_error("No backup folder is set");
    make_folders(folders.backup);
    // A stop cuts the wait for the clock's next second short, the second still taken:
    // tried again, the name would fail as if every second were.
    const QString folder = create_timestamp_folder(folders.backup, clock_, [this](int ms) {
        wait_ms_(ms);
        if (stop_.requested())
            throw CopyStopped{};
    });

    const bool full = need_full_backup;
    emit status(translate(full ? "performing_full_backup" : "performing_incremental_backup", {folder}));
    // The scan records the times of what it lists; until each file is copied those
    // times are only a promise, to be taken back if the run breaks off.
    const RecordsByFolder times_before = saved_mod_times();
    int failed = 0;
    QList<ScanEntry> entries;
    try {
        entries = full ? get_all_files(folders) : get_changed_files(folders);
        if (full)
            need_full_backup = false;
        if (!entries.isEmpty())
            failed = copy_entries(entries, folders.source, folder);
        // Until then the copies may live in memory only, and a power loss empty them.
        if (failed < entries.size())
            flush_file_system(folder);
    } catch (...) {
        restore_mod_times(times_before);
        if (full)
            need_full_backup = true;
        remove_empty_folders(folder);
        throw;
    }
    // A missing source folder scans as empty, yet nothing of it was backed up.
    if (full && (!entries.isEmpty() || QFileInfo(folders.source).isDir()))
        emit full_backup_completed(folders.source);
    if (entries.isEmpty()) {
        emit status(translate("no_files_need_backup"));
        remove_empty_folders(folder);
        return;
    }
    if (failed == entries.size())
        remove_empty_folders(folder);  // an empty folder would count among the kept ones
    // A folder removed as empty is named by none of the texts: they name where copies are.
    const QString copies_in = QFileInfo::exists(folder) ? folder : folders.backup;

    const QString result = failed > 0 ? translate("backup_completed_with_errors", {QString::number(failed), copies_in})
                                      : translate("backup_completed_successfully", {copies_in});
    emit status(result);
    // Read now, from the map in use now: a Save during the run hands over a new one.
    if (initial_backup_complete && config()->value(NOTIFY_ON_BACKUP_KEY, true).toBool())
        emit notification(
            translate(failed > 0 ? "backup_completed_with_errors_notification" : "backup_complete_notification"),
            result);
    cleanup_old_backups(folders);
}

int BackupWorker::copy_entries(const QList<ScanEntry> &entries, const QString &source, const QString &folder)
{
    const qsizetype total = entries.size();
    qsizetype handled = 0;
    int failed = 0;
    const qint64 tick = file_time_tick(source);
    const CopyControl control{&stop_, file_time_tick_};
    // Entries come folder by folder: each copy folder is found and made once.
    QString made_for;  // the source folder whose copy folder is made_folder; empty after a failure
    QString made_folder;
    for (const ScanEntry &entry : entries) {
        if (stop_.requested())
            throw CopyStopped{};
        const QString source_path = entry.path();
        try {
            // Nothing to copy from: it fails as a copy does, at every run.
            if (!entry.failure.isEmpty())
                throw std::runtime_error(entry.failure.toStdString());
            if (entry.folder != made_for) {
                made_for.clear();
                made_folder = copy_folder(folder, source, entry.folder);
                make_folders(made_folder);
                made_for = entry.folder;
            }
            const QString copy_path = join_path(made_folder, entry.name);
            const ModTime began = clock_().toMSecsSinceEpoch() * 1'000'000;
            const CopiedFile copied =
                copy_file_with_metadata(source_path, copy_path, CopySync::Unsynced, TargetLink::Replace, control);
            emit backed_up(source_path, copy_path);
            // A write within the same tick of the file system's clock as the copy may leave
            // the time as it was: the next scan compares such a file with this copy.
            const bool check = within_tick(copied.mtime_ns, began, tick);
            record_mod_time(source_path, {copied.mtime_ns, copied.size, check ? copy_path : QString()});
        } catch (const std::exception &error) {
            // Forgotten, so the next incremental run lists the file again; a FIFO or device
            // keeps the time its scan saw, or every later run would fail on it the same way.
            if (!dynamic_cast<const NotRegularFileError *>(&error))
                forget_mod_time(source_path);
            ++failed;
            emit status(translate("failed_to_backup", {source_path, QString::fromUtf8(error.what())}));
        }
        ++handled;
        emit progress(int(double(handled) / double(total) * 100.0));
    }
    // The flush and the report after it serve only a run that completes.
    if (stop_.requested())
        throw CopyStopped{};
    return failed;
}

void BackupWorker::cleanup_old_backups(const FolderPair &folders)
{
    try {
        const QString &backup = folders.backup;
        const QString &source = folders.source;
        if (backup.isEmpty() || !QFileInfo::exists(backup))
            return;
        // Names follow the order of runs, so the first ones are the oldest runs.
        const QStringList runs = list_timestamp_folders(backup);
        // What a stop leaves the next run's clean-up removes.
        for (qsizetype i = 0; i < folders_removed_by_cleanup(runs.size()) && !stop_.requested(); ++i) {
            const QString &path = runs.at(i);
            const auto report_failure = [&path](const QString &reason) {
                logger().error(QStringLiteral("Failed to remove old backup ") + path + QStringLiteral(": ") + reason);
            };
            // A link goes by itself; what it leads to stays untouched.
            if (!QFileInfo(path).isSymLink() && holds_source(path, source)) {
                report_failure(QStringLiteral("it holds the source folder ") + source);
                continue;
            }
            try {
                // A large folder takes seconds; a stop leaves its rest to the next clean-up.
                if (remove_tree(path, [this] { return stop_.requested(); }))
                    logger().info(QStringLiteral("Removed old backup: ") + path);
            } catch (const std::exception &error) {
                report_failure(QString::fromUtf8(error.what()));
            }
        }
    } catch (const std::exception &error) {
        logger().error(QStringLiteral("Error during backup cleanup: ") + QString::fromUtf8(error.what()));
    }
}

void BackupWorker::run()
{
    if (look_on_start_)
        look_at_files();
    while (running) {
        bool taken = false;
        QString error_text;
        try {
            // Taken before the run, so a request made during it leads to one more run.
            if (force_backup.exchange(false)) {
                taken = true;
                perform_backup();
                taken = false;
                initial_backup_complete = true;
            }
            pause(PASS_PAUSE_MS);
            continue;
        } catch (const CopyStopped &) {
            // Nothing to report; the request stays owed, for a worker that takes over.
            if (taken)
                force_backup = true;
            break;
        } catch (const std::exception &error) {
            error_text = QString::fromUtf8(error.what());
        } catch (...) {
            error_text = QStringLiteral("Unknown error");
        }
        if (taken)
            force_backup = true;  // the same request is served again after the pause
        emit status(translate("emit_backup_error", {error_text}));
        emit error_occurred(error_text);
        pause(ERROR_PAUSE_MS);
    }
}
