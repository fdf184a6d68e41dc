/*
 * Installs itself as the program's dialog runner for as long as it lives and answers dialogs from
 * queues the test fills beforehand. Messages, dialogs and folder choosers have a queue each, used
 * first in, first out. When a queue is empty the test is marked as failed, yet the call still
 * returns an answer so that the program code can go on.
 */
#include "support/dialog_script.h"

#include <QDialog>
#include <QtTest>

#include <utility>

namespace {
DialogScript *current_script = nullptr;

// qFail() records the failure but does not leave the caller, which is why the callers still return
// a value.
void fail_unexpected(const QString &what)
{
    const QByteArray message = ("unexpected " + what).toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}
}  // namespace

DialogScript::DialogScript()
{
    current_script = this;
    set_dialog_runner(this);
}

DialogScript::~DialogScript()
{
    set_dialog_runner(nullptr);
    current_script = nullptr;
}

DialogScript &DialogScript::current() { return *current_script; }

void DialogScript::expect_message(QMessageBox::StandardButton answer) { message_answers_.append(answer); }
void DialogScript::expect_dialog(std::function<int(QDialog *)> handle) { dialog_handlers_.append(std::move(handle)); }
void DialogScript::expect_folder(const QString &folder) { folder_answers_.append(folder); }

int DialogScript::pending() const
{
    return int(message_answers_.size() + dialog_handlers_.size() + folder_answers_.size());
}

void DialogScript::clear()
{
    message_answers_.clear();
    dialog_handlers_.clear();
    folder_answers_.clear();
    boxes_.clear();
    open_boxes_.clear();
}

QMessageBox::StandardButton DialogScript::message(MessageKind kind, QWidget *parent, const QString &title,
                                                  const QString &text, QMessageBox::StandardButtons,
                                                  QMessageBox::StandardButton default_button)
{
    // parent becomes null when the widget is deleted; the flag still tells that there was one.
    boxes_.append(Box{kind, parent, parent != nullptr, title, text});
    if (message_answers_.isEmpty()) {
        fail_unexpected("message box: " + title + " / " + text);
        return default_button == QMessageBox::NoButton ? QMessageBox::Ok : default_button;
    }
    return message_answers_.takeFirst();
}

// Recorded and answered like a blocking box; it stays open until close_open_boxes().
void DialogScript::message_nonblocking(MessageKind kind, QWidget *parent, const QString &title, const QString &text,
                                       std::function<void()> on_closed)
{
    message(kind, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    // An empty callback is replaced by one that does nothing, so the box counts as open and
    // closing it cannot call an empty function.
    open_boxes_.append(on_closed ? std::move(on_closed) : [] {});
}

void DialogScript::close_open_boxes()
{
    // Emptied before the calls, so a box opened by a callback waits for the next close instead of
    // changing the list being walked.
    const QList<std::function<void()>> closing = std::exchange(open_boxes_, {});
    for (const std::function<void()> &on_closed : closing)
        on_closed();
}

int DialogScript::exec(QDialog *dialog)
{
    if (dialog_handlers_.isEmpty()) {
        fail_unexpected("dialog: " + dialog->windowTitle());
        return QDialog::Rejected;
    }
    return dialog_handlers_.takeFirst()(dialog);
}

QString DialogScript::choose_folder(QWidget *, const QString &caption, const QString &)
{
    if (folder_answers_.isEmpty()) {
        fail_unexpected("folder chooser: " + caption);
        return QString();
    }
    return folder_answers_.takeFirst();
}
