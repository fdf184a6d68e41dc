#pragma once

#include "backup/backup_layout.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <thread>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class LatestTextTask;
class LineView;

// One backed-up copy of a file: its path and its folder's display text ("20250723 141502").
using VersionEntry = FileVersion;

// The versions of one source file: every folder directly under the backup folder
// that holds a copy at the file's place relative to the source folder, greatest
// folder name (newest timestamp) first, with a plain-text preview of the selected
// copy, its restore over the file and the choice of two copies to compare.
// Made without a parent and run modally; the list is filled once, while it is built.
// The preview is read off the GUI thread: the dialog opens at once and shows the
// text when it is ready, and a newer selection supersedes one still being read.
// A restore copies off the GUI thread too (a large file takes seconds to copy and
// flush); while it runs, Restore and Compare are off and a close waits for its end.
//
// The implementation is split by concern: version_browser.cpp (construction,
// re-texting), version_browser_listing.cpp (the list), version_browser_preview.cpp,
// version_browser_restore.cpp, version_choice.cpp (Compare).
class VersionBrowser : public QDialog {
    Q_OBJECT

public:
    // Lists the versions and previews the newest. Throws std::runtime_error when the
    // backup folder cannot be listed (a file stands at its path); no dialog is shown then.
    VersionBrowser(const QString &file_path, const QString &backup_folder, const QString &source_folder);
    // Waits for a restore still copying (it is bounded); its box is not shown then.
    ~VersionBrowser() override;

    // Re-texts the title, the buttons and the small dialogs built so far; the list,
    // the preview and the drop-down items keep their texts. Failures are logged only.
    void update_language();

    const QString file_path;
    const QString backup_folder;
    const QString source_folder;

    QListWidget *version_list = nullptr;
    LineView *preview = nullptr;
    QPushButton *restore_button = nullptr;
    QPushButton *compare_button = nullptr;
    QPushButton *close_btn = nullptr;
    // Row i of version_list shows entry i.
    QList<VersionEntry> versions;

    // The restore confirmation of the last Restore press (children of this dialog).
    QDialog *confirm_dialog = nullptr;
    QLabel *message_label = nullptr;
    QPushButton *yes_btn = nullptr;
    QPushButton *no_btn = nullptr;

    // The choice of two versions of the last Compare press (children of this dialog).
    QDialog *version_selection_dialog = nullptr;
    QLabel *first_version_label = nullptr;
    QComboBox *first_combo = nullptr;  // its choice is the comparison's second side
    QLabel *second_version_label = nullptr;
    QComboBox *second_combo = nullptr;  // its choice is the comparison's first side
    QPushButton *ok_btn = nullptr;
    QPushButton *cancel_btn = nullptr;

public slots:
    // Previews the entry of current (cleared until its text is read); none leaves the
    // preview as it is.
    void show_version(QListWidgetItem *current, QListWidgetItem *previous);
    // After a confirmation: the current file to "<file>.bak", the selected copy over
    // the file, then a box with the outcome; a success closes the dialog. Returns once
    // the copying has begun; restore_finished follows the box. Does nothing while a
    // restore runs.
    void restore_version();
    // Lets the user choose two versions and compares them (older side first by default);
    // does nothing while a restore runs.
    void compare_versions();
    // Close, Escape and the window's close button: while a restore runs, the close
    // comes after its box (a success closes the dialog anyway).
    void reject() override;

signals:
    // A confirmed restore has ended: its box has been closed, and the dialog too after a success.
    void restore_finished();

private:
    void load_versions();

public:
    // True while the selected copy's text is being read.
    bool preview_pending() const;
    // True from a confirmed restore until restore_finished.
    bool restore_running() const { return restoring_; }

private:
    // The previews of the three office kinds, each the copy's document text.
    void show_excel_content(const QString &path);
    void show_docx_content(const QString &path);
    void show_pptx_content(const QString &path);
    // The text that previews a copy of no office kind at path (its content, the
    // unsupported text or an error text); never throws.
    static QString preview_text(const QString &path);

    LatestTextTask *preview_task_ = nullptr;
    int pending_row_ = -1;  // the row whose text was asked for last
    void build_confirm_dialog();
    void build_version_selection_dialog();

    struct RestoreOutcome;
    // On the GUI thread once the copying has ended: the box, then the close.
    void finish_restore(const RestoreOutcome &outcome);
    std::thread restore_thread_;
    bool restoring_ = false;
    bool close_requested_ = false;  // a close asked for while the restore ran
};
