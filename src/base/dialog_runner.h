#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

enum class MessageKind { Information, Warning, Critical, Question };

// Every message box, modal dialog and folder chooser of the program runs
// through the installed runner, so tests can answer them without blocking.
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    virtual QMessageBox::StandardButton message(MessageKind kind, QWidget *parent, const QString &title,
                                                const QString &text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton default_button) = 0;
    // Shows the box and returns at once, so the event loop goes on while it is open;
    // on_closed runs once the user has closed it.
    virtual void message_nonblocking(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                                     std::function<void()> on_closed) = 0;
    virtual int exec(QDialog *dialog) = 0;
    virtual QString choose_folder(QWidget *parent, const QString &caption, const QString &start_folder) = 0;
};

// Replaces the runner (not owned); nullptr restores the real one.
void set_dialog_runner(DialogRunner *runner);

// Box texts are shown as plain text: paths and file names must never be read as markup.
QMessageBox::StandardButton show_message(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton default_button = QMessageBox::NoButton);
// For a box that may come again while it is open (a lasting error): it neither
// blocks the caller nor nests an event loop.
void show_message_nonblocking(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                              std::function<void()> on_closed = {});
int run_dialog(QDialog *dialog);
QString choose_folder(QWidget *parent, const QString &caption, const QString &start_folder = QString());
