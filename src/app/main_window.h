#pragma once

#include "app/desktop_notifier.h"
#include "app/widest_row_delegate.h"
#include "history/file_browser_count.h"
#include "history/file_browser_entries.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BackupWorker;
class FolderMonitor;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSettings;
class QTabWidget;
class QTextEdit;
class QTimer;
class SettingsMap;

// The two looks of the Monitor page; a running look differs only in the start
// button's sheet, by how monitoring began.
enum class MonitorLook { Stopped, RunningAutoStarted, RunningStarted };

// The program's one window: four pages (Monitor, Backup, Restore, Settings), the
// progress bar, the status log and the monitor state label. It owns the settings
// store and map, the folder monitor, the backup worker and the history timer.
//
// The implementation is split by page: main_window.cpp (construction, close,
// settings), main_window_frame.cpp (tabs, status log, state label, looks),
// main_window_monitor_tab.cpp, main_window_backup_tab.cpp (with the history list),
// main_window_restore_tab.cpp (with the file browser), main_window_settings_tab.cpp
// (with Save and Reset), main_window_language.cpp (the live language switch),
// main_window_controls.cpp (the folder choosers and monitor and backup controls),
// main_window_worker.cpp (making the worker and the monitor), main_window_reports.cpp
// (progress, status log, Recent Changes, notifications).
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Throws when construction fails, after logging it and showing a critical box.
    MainWindow();
    // Stops and waits for every thread the window owns.
    ~MainWindow() override;

    // The usual place and size (x 100, y 100, 1000 x 700) where they fit the screen,
    // else moved and shrunk onto it, the window's frame included once it is drawn.
    void place_on_screen();

    // Settings map <-> store.
    void load_settings();
    void save_settings();
    // Refuses a backup folder that is the source folder or lies inside it.
    void validate_settings();

    // The single place that switches the Monitor page and the state label between
    // running and stopped; skips widgets not built.
    void set_monitor_look(MonitorLook look);
    // Every status-log line goes through here (plain text, never markup).
    void append_status(const QString &line);

    // Re-texting after a language switch: texts only, each step skipping widgets
    // not built, failures logged and swallowed.
    void update_monitor_tab_text();
    void update_backup_tab_text();
    void update_restore_tab_text();
    void update_settings_tab_text();
    void update_status_bar_text();
    // Window title, tab titles, every page, the state label, then the open dialogs.
    void update_all_ui_text();
    void update_open_dialogs_language();

    // Fills the file browser from all_files with the current search and sort.
    void apply_search_and_sort();

    // Making and starting the worker and the monitor (main_window_worker.cpp).
    // init_backup_worker throws when the backup folder cannot be listed; full_backup_due
    // adds to folder_changed and to what the replaced worker still owed.
    // init_folder_monitor reports its own failures.
    void init_backup_worker(bool full_backup_due = false);
    void init_folder_monitor();

    // The file browser's test for temporary files, the backup's name rule; safe on any thread.
    static bool is_temp_file(const QString &file_path);

public slots:
    void update_backup_history();

    // File browser: a fresh walk of the source folder, and re-sorting the last one.
    void update_file_browser();
    void update_file_browser_on_create();
    // The refresh for the monitor's signals: all asked for in one event-loop turn
    // are served by one refresh at its end.
    void request_file_browser_refresh();
    void filter_files();
    void sort_files();

    // Settings page.
    void apply_language_change();
    void save_settings_clicked();
    void reset_settings();

    // Folder choosers and monitor and backup controls (main_window_controls.cpp).
    void select_source_folder();
    void start_monitor();
    void stop_monitor();
    void select_backup_folder();
    void manual_backup();
    void on_backup_worker_finished();
    void show_backup_error(const QString &error);
    // Stores source as last_monitored_folder at once, so a kill before the close does not
    // make the next start back the whole folder up again (main_window_worker.cpp).
    void on_full_backup_completed(const QString &source);

    // What the worker and the monitor report (main_window_reports.cpp).
    void update_progress(int value);
    void update_status(const QString &message);
    void handle_backed_up(const QString &src_file, const QString &copy_path);
    void show_notification(const QString &title, const QString &message);
    void handle_file_change(const QString &file_path, const QString &change_type);

    void show_file_history(QListWidgetItem *item);
    void show_file_history_from_browser(QListWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // init_backup_worker for the window's own callers: a failure is reported in the
    // log and the status log, and false returned, so the program goes on and the
    // user can choose another folder.
    bool init_backup_worker_reported(bool full_backup_due = false);
    // Changes the monitor dropped or lost still need a look by the worker.
    void request_backup_for_lost_events();
    // Recent Changes lines, reported status lines and progress values reach their
    // widgets in batches, the first after a quiet spell at once (main_window_reports.cpp).
    void queue_recent_change(const QString &line);
    void schedule_report_flush();
    void flush_reports();
    // Shows the waiting status lines, or as many as fit in one slice of time.
    void flush_status_lines();
    // The info row of the walk whose count came in (main_window_restore_tab.cpp).
    void add_file_browser_info_row(qint64 kept_out);
    // A monitor thread that ended by itself (the folder cannot be watched) is not monitoring.
    void handle_monitor_ended(const FolderMonitor *ended);
    void construct();
    void init_ui();
    QWidget *create_monitor_tab();
    QWidget *create_backup_tab();
    QWidget *create_restore_tab();
    QWidget *create_settings_tab();
    // Decides the initial look from the settings map alone.
    bool auto_start_applies() const;
    // Stops the monitor, then the worker, waiting for each thread; Later only tells them
    // to stop (the window's destruction waits for them), so a close never waits on a run.
    enum class ThreadWait { Now, Later };
    void stop_threads(ThreadWait wait = ThreadWait::Now);
    // Runs one re-texting operation's steps; a failure ends them and is logged
    // with log_key, never shown.
    static void retext_guarded(const char *log_key, const std::function<void()> &steps);

public:
    // State shared by the pages and the controls.
    std::unique_ptr<QSettings> settings;
    std::shared_ptr<SettingsMap> config;
    bool is_monitor_running = false;
    QString last_monitored_folder;
    bool folder_changed = false;
    // A lasting worker error repeats every few seconds; one box at a time is shown.
    bool backup_error_box_open = false;
    // The last worker and monitor made, kept after they stopped; whether one runs is
    // asked of its thread. The monitor is declared last so it goes first.
    std::unique_ptr<BackupWorker> backup_worker;
    std::unique_ptr<FolderMonitor> monitor;
    std::unique_ptr<QTimer> update_backup_history_timer;
    // The entries of the last walk, in walk order; absent until a walk found the source folder.
    std::optional<QList<FileBrowserEntry>> all_files;
    // Counts the files a capped walk left out, off the GUI thread.
    FileBrowserCounter file_browser_counter;
    bool file_browser_refresh_pending = false;

    // A run reports every copied file; lines and progress not yet shown wait here for
    // the next batch, so a run costs one list layout per batch instead of one per line.
    struct PendingProgress {
        int value = 0;
        bool show = false;        // a value between 0 and 100 came
        bool hide_later = false;  // a value of 100 came
    };
    QStringList pending_recent_changes;
    QStringList pending_status_lines;
    std::optional<PendingProgress> pending_progress;
    QTimer *report_flush_timer = nullptr;
    QElapsedTimer since_report_flush;
    // At most one desktop notification a second, changes and backups together; Recent
    // Changes and the status log still show everything.
    NotificationLimiter notifications{1000, send_desktop_notification};

    // Frame.
    QTabWidget *tab_widget = nullptr;
    QWidget *monitor_tab = nullptr;
    QWidget *backup_tab = nullptr;
    QWidget *restore_tab = nullptr;
    QWidget *settings_tab = nullptr;
    QTextEdit *status_bar = nullptr;  // the status log
    QProgressBar *progress_bar = nullptr;
    QLabel *monitor_status = nullptr;  // in the window's status bar

    // Monitor page.
    QGroupBox *folder_group = nullptr;
    QLineEdit *source_folder_input = nullptr;
    QPushButton *folder_select_btn = nullptr;
    QGroupBox *monitor_control_group = nullptr;
    QPushButton *start_monitor_btn = nullptr;
    QPushButton *stop_monitor_btn = nullptr;
    QGroupBox *file_list_group = nullptr;
    QListWidget *file_list = nullptr;  // Recent Changes
    WidestRowDelegate *file_list_rows = nullptr;

    // Backup page.
    QGroupBox *backup_settings_group = nullptr;
    QLabel *backup_folder_label = nullptr;
    QLineEdit *backup_folder_input = nullptr;
    QPushButton *backup_folder_btn = nullptr;
    QPushButton *manual_backup_btn = nullptr;
    QGroupBox *backup_history_group = nullptr;
    QListWidget *backup_history_list = nullptr;

    // Restore page.
    QGroupBox *file_browser_group = nullptr;
    QLineEdit *search_input = nullptr;
    QLabel *sort_label = nullptr;
    QComboBox *sort_combo = nullptr;        // item data: "name", "time", "size", "type"
    QComboBox *sort_order_combo = nullptr;  // item data: "asc", "desc"
    QListWidget *file_browser = nullptr;
    WidestRowDelegate *file_browser_rows = nullptr;

    // Settings page.
    QGroupBox *language_group = nullptr;
    QLabel *select_language_label = nullptr;
    QComboBox *language_combo = nullptr;  // item data: the language code
    QPushButton *apply_language_btn = nullptr;
    QGroupBox *app_info_group = nullptr;
    QLabel *app_info_label = nullptr;
    QGroupBox *notify_group = nullptr;
    QCheckBox *notify_change_check = nullptr;
    QCheckBox *notify_backup_check = nullptr;
    QGroupBox *startup_group = nullptr;
    QCheckBox *auto_start_check = nullptr;
    QPushButton *save_btn = nullptr;
    QPushButton *reset_btn = nullptr;
};
