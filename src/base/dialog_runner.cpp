/*
 * Sends every dialog request through one replaceable pointer, current_runner. The free functions
 * forward to whatever it points at, which is the real Qt runner until set_dialog_runner() installs
 * another. Blocking boxes live on the stack for the length of exec(), while the nonblocking box
 * lives on the heap and deletes itself when closed.
 */
#include "base/dialog_runner.h"

#include <QDialog>
#include <QFileDialog>

namespace {

QMessageBox::Icon icon_of(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Critical: return QMessageBox::Critical;
    case MessageKind::Question: return QMessageBox::Question;
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new kind is not handled.
    return QMessageBox::NoIcon;
}

class RealDialogRunner : public DialogRunner {
public:
    QMessageBox::StandardButton message(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override
    {
        QMessageBox box(icon_of(kind), title, text, buttons, parent);
        box.setTextFormat(Qt::PlainText);
        // With NoButton the choice of default is left to QMessageBox.
        if (default_button != QMessageBox::NoButton)
            box.setDefaultButton(default_button);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }

    void message_nonblocking(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                             std::function<void()> on_closed) override
    {
        auto *box = new QMessageBox(icon_of(kind), title, text, QMessageBox::Ok, parent);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Calling an empty std::function would throw, so it is not connected. If the parent is
        // destroyed while the box is open, the box goes with it without emitting finished, and
        // on_closed does not run.
        if (on_closed)
            QObject::connect(box, &QDialog::finished, box, [on_closed = std::move(on_closed)] { on_closed(); });
        // open() returns at once, so nothing after it may count on an answer.
        box->open();
    }

    int exec(QDialog *dialog) override { return dialog->exec(); }

    QString choose_folder(QWidget *parent, const QString &caption, const QString &start_folder) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, start_folder);
    }
};

RealDialogRunner real_runner;
// Not owned: an installed runner must stay alive until another one, or nullptr, replaces it.
DialogRunner *current_runner = &real_runner;

}  // namespace

void set_dialog_runner(DialogRunner *runner) { current_runner = runner ? runner : &real_runner; }

QMessageBox::StandardButton show_message(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button)
{
    return current_runner->message(kind, parent, title, text, buttons, default_button);
}

void show_message_nonblocking(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                              std::function<void()> on_closed)
{
    current_runner->message_nonblocking(kind, parent, title, text, std::move(on_closed));
}

int run_dialog(QDialog *dialog) { return current_runner->exec(dialog); }

QString choose_folder(QWidget *parent, const QString &caption, const QString &start_folder)
{
    return current_runner->choose_folder(parent, caption, start_folder);
}
