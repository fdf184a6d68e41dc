#pragma once

#include "base/settings_map.h"
#include "base/stop_flag.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

struct FileStatus;

// One file a scan chose: the folder as the walk yields it and the file's name. An entry
// that no copy can reach (a sub-folder the walk could not enter, a name that is not
// UTF-8) carries why, and every run that meets it counts it as failed.
struct ScanEntry {
    QString folder;
    QString name;
    QString failure;
    QString path() const;
};

// The two folders of one run (or of the look at the start), read from the settings
// once: a folder chosen meanwhile is the next run's.
struct FolderPair {
    QString source;
    QString backup;
};

// Nanoseconds since 1970-01-01 UTC, the file system's full resolution.
using ModTime = qint64;

// What the worker recorded of one file: its time and size as last scanned or copied.
// A file written within one tick of the file system's clock of its copy may have
// changed without a new time; check_against then names that copy, which the next
// scan compares it with.
struct FileRecord {
    ModTime time = 0;
    qint64 size = 0;
    QString check_against;
};
using RecordedFiles = QHash<QString, FileRecord>;
// The same records by folder (as the walk yields it, without a trailing separator) and
// file name: a scan looks each folder up once and each file by its name alone.
using RecordsByFolder = QHash<QString, QHash<QString, FileRecord>>;

// The thread that carries out backup runs into timestamp folders, so no file is
// copied on the GUI thread. It reports only through its signals (queued to the GUI);
// QThread's own finished() marks the end of its loop.
class BackupWorker : public QThread {
    Q_OBJECT

public:
    explicit BackupWorker(std::shared_ptr<SettingsMap> config, QObject *parent = nullptr);
    // Stops and waits, so the thread never outlives its object.
    ~BackupWorker() override;

    // Asks for one run; requests made while idle merge into one, a request made
    // during a run leads to one more run after it.
    void request_backup();
    // Ends the loop: a pause ends at once, a run in progress at its next file, a copy in
    // progress is dropped unnamed. The run reports no completion and takes back what its
    // scan recorded, so the files it left are seen again. Safe to repeat, from any thread.
    void request_stop();
    // request_stop, then waits for the thread.
    void stop();
    // Backup Now: the next run copies every eligible file.
    void request_full_backup();
    // Set before start: what a stopped worker this one replaces still owed, a full
    // backup due and a request not yet served, is owed by this one.
    void take_over(BackupWorker &previous);
    // After stop: a pending request and full backup are dropped, so nothing of them runs
    // later, not even through a worker that takes over.
    void discard_pending();
    // Set before start: the thread begins with a full backup at once when one is due;
    // otherwise it records the files the backup folder holds a current copy of (see
    // seed_from_backup_folder) and, when any has none, starts a run at once.
    void look_at_files_on_start();
    // The settings a running worker reads from now on (the window hands a copy on save).
    void set_config(std::shared_ptr<SettingsMap> config);
    std::shared_ptr<SettingsMap> config() const;

    // The name rule of backup_rules, as the scans apply it.
    static bool is_temp_file(const QString &file_path);

    // file_mod_times, guarded: the worker records it at its start and in its runs.
    void record_mod_time(const QString &path, const FileRecord &record);
    std::optional<ModTime> recorded_mod_time(const QString &path) const;
    RecordedFiles file_mod_times() const;
    // Records the current time of every non-temporary file of the source folder, walked
    // as the scans walk it; a file whose time cannot be read is logged and passed over.
    void record_current_mod_times(const FolderPair &folders);
    // Records each non-temporary file of the source folder whose newest copy in the backup
    // folder has its current size and time (and, when the copy was made within a tick of
    // the file's time, its content; checked against that copy again later), and each
    // that no run copies (larger than MAX_FILE_SIZE, or no regular file). Only copies
    // that the clean-up after the next run keeps count (see current_copies). True when a
    // file is left unrecorded, or an entry cannot be reached, so that a run copies or
    // reports it. A stop during the walks ends them at once with nothing recorded
    // (false). Throws when the backup folder cannot be listed.
    bool seed_from_backup_folder(const FolderPair &folders);

    // The two scans: every eligible file (recording its time), or only those changed since
    // they were recorded, or never recorded (recording the new time): another time or
    // size, or content other than the copy named to check against. A file's size and
    // time come from one stat, so a file that vanishes is passed over with a warning
    // instead of failing the run. Both list every entry that cannot be reached, and
    // report each file passed over for its size (log and status). The backup folder is
    // never walked.
    QList<ScanEntry> get_all_files(const FolderPair &folders);
    QList<ScanEntry> get_changed_files(const FolderPair &folders);

    // One run into a new timestamp folder; throws on a failure outside the per-file steps,
    // and CopyStopped when the worker is stopped during the run.
    void perform_backup();
    // Keeps the MAX_BACKUP_COUNT newest timestamp folders of the backup folder, never one
    // that holds the source folder; never throws, emits nothing.
    void cleanup_old_backups(const FolderPair &folders);

    // Seams for the clock that names timestamp folders and tells when a copy began, and
    // for the wait until the clock's next second (unset: a pause that a stop cuts short).
    void set_clock(std::function<QDateTime()> clock, std::function<void(int ms)> wait_ms = {});
    // Seam for the tick of the source's file-system clock (ns); unset, it is asked of the file system.
    void set_file_time_tick(std::optional<qint64> tick_ns);

    std::atomic<bool> running{true};
    std::atomic<bool> force_backup{false};
    std::atomic<bool> need_full_backup{false};
    std::atomic<bool> initial_backup_complete{false};

signals:
    void progress(int percent);
    void status(const QString &text);
    void backed_up(const QString &source, const QString &copy);
    void notification(const QString &title, const QString &message);
    void error_occurred(const QString &text);
    // A full run has copied (or reported) every file of source, the folder it read at
    // its start: the next start of the program owes that folder no full backup.
    void full_backup_completed(const QString &source);

protected:
    void run() override;

private:
    // Sleeps for ms, or until stop.
    void pause(unsigned long ms);
    void look_at_files();
    FolderPair folder_pair() const;
    QList<ScanEntry> scan(const FolderPair &folders, bool changed_only);
    // Copies the listed files into folder; returns the number that failed.
    int copy_entries(const QList<ScanEntry> &entries, const QString &source, const QString &folder);
    void forget_mod_time(const QString &path);
    RecordsByFolder saved_mod_times() const;
    void restore_mod_times(const RecordsByFolder &times);
    qint64 file_time_tick(const QString &path) const;
    // Whether a file scanned with status differs from what was recorded of it.
    bool changed_since(FileRecord &recorded, const QString &folder, const QString &name, const FileStatus &status,
                       ModTime scan_began);

    mutable QMutex config_mutex_;
    std::shared_ptr<SettingsMap> config_;
    mutable QMutex times_mutex_;
    RecordsByFolder file_mod_times_;
    std::function<QDateTime()> clock_;
    std::function<void(int ms)> wait_ms_;
    std::optional<qint64> file_time_tick_;
    bool look_on_start_ = false;
    StopFlag stop_;
};
