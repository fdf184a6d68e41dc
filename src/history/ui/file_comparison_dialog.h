#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class FileComparisonThread;
class LatestTextTask;
class LineView;
class QLabel;
class QPushButton;

// Shows how two files differ: the unified diff with its lines coloured, or the
// simple listing of added, removed and unchanged lines. Its comparison worker
// starts at construction; the dialog never stops, waits for or deletes it (the
// worker frees itself once its thread has ended), so closing is never delayed.
// While it runs the view says "Comparing..."; the simple listing is built off the
// GUI thread too, and the view draws only the lines in sight, so a diff of
// millions of lines never holds up the window.
class FileComparisonDialog : public QDialog {
    Q_OBJECT

public:
    enum class ViewMode { Detailed, Simple };

    // Version texts are shown as given when both are non-empty; otherwise both
    // are derived from the paths.
    FileComparisonDialog(const QString &file1, const QString &file2, const QString &version1 = QString(),
                         const QString &version2 = QString(), QWidget *parent = nullptr);

    // Re-texts title, buttons and header in the current language; never throws.
    void update_language();

    // The simple view of a diff text and the location in a section's banner, in
    // the language of code.
    static QString convert_to_simple_view(const QString &diff_text, const QString &code);
    static QString parse_section_header(const QString &header_line, const QString &code);

    // The version text of a backed-up copy: the first "\"-separated part that
    // begins like a timestamp folder name, as "YYYY-MM-DD HH:MM:SS" when it is
    // one, else unchanged; the unknown_version text when no part begins so.
    static QString extract_version_from_path(const QString &file_path);

public slots:
    // The worker's one result: the diff text, or a non-empty error.
    void show_comparison(const QString &diff_text, const QString &error);
    void toggle_view_mode();
    void show_help();

public:
    // True until the worker's result and the simple listing built from it are in.
    bool comparison_pending() const;

    const QString file1;  // the side the diff runs from
    const QString file2;  // the side it runs to
    QString version1_label;
    QString version2_label;

    QLabel *header_label = nullptr;
    QPushButton *help_btn = nullptr;
    LineView *text_edit = nullptr;
    QPushButton *view_mode_btn = nullptr;
    QPushButton *ok_btn = nullptr;
    // The Close button of the help dialog opened last; null once that dialog is gone.
    QPointer<QPushButton> close_btn;

    QString original_diff;
    QString simple_diff;
    ViewMode current_mode = ViewMode::Detailed;
    // Null once the worker has ended and freed itself.
    QPointer<FileComparisonThread> comparison_thread;

private:
    enum class ResultState { Waiting, Shown, Failed };

    void display_current_view();
    // Colours the detailed view's lines by their first characters.
    void highlight_differences();
    void take_simple_view(const QString &text);
    QString header_text() const;
    QString view_mode_caption() const;

    ResultState result_state_ = ResultState::Waiting;
    QString error_text_;  // the shown error, kept across view switches
    LatestTextTask *simple_view_task_ = nullptr;
};
