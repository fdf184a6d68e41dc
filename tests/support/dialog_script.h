#pragma once

#include "base/dialog_runner.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

// Stands in for every message box and dialog while a test runs. Each box is
// recorded; it is answered by the next expectation, and one that nobody
// expected fails the running test at once (and is answered with its default).
class DialogScript : public DialogRunner {
public:
    struct Box {
        MessageKind kind;
        QPointer<QWidget> parent;
        bool had_parent;
        QString title;
        QString text;
    };

    DialogScript();
    ~DialogScript() override;
    static DialogScript &current();

    // The next message box is answered with answer.
    void expect_message(QMessageBox::StandardButton answer = QMessageBox::Ok);
    // The next modal dialog is handed to handle, whose result exec() returns.
    void expect_dialog(std::function<int(QDialog *)> handle);
    // The next folder chooser returns folder (empty: cancelled).
    void expect_folder(const QString &folder);

    const QList<Box> &boxes() const { return boxes_; }
    // Boxes shown without waiting stay open until the test closes them, as a user would.
    int open_boxes() const { return int(open_boxes_.size()); }
    void close_open_boxes();
    int pending() const;  // expectations not yet used
    void clear();

    QMessageBox::StandardButton message(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override;
    void message_nonblocking(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                             std::function<void()> on_closed) override;
    int exec(QDialog *dialog) override;
    QString choose_folder(QWidget *parent, const QString &caption, const QString &start_folder) override;

private:
    QList<QMessageBox::StandardButton> message_answers_;
    QList<std::function<int(QDialog *)>> dialog_handlers_;
    QList<QString> folder_answers_;
    QList<Box> boxes_;
    QList<std::function<void()>> open_boxes_;
};
