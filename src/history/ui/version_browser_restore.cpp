#include "history/ui/version_browser.h"

#include "base/dialog_runner.h"
#include "base/error_text.h"
#include "base/file_copy.h"
#include "base/join_path.h"
#include "history/ui/dialog_placement.h"
#include "i18n/translations.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <stdexcept>

namespace {

// The file work of a restore; touches no widget, so it runs off the GUI thread.
// Returns whether a file stood at file_path and was kept as its .bak; throws on failure.
bool restore_file(const QString &version_path, const QString &file_path)
{
    // The .bak is made a second name of the current file (a copy only where the file
    // system has no hard links), so what a program writes to the file until the version
    // takes its name is in the .bak: a copy made first would miss it. Both go to a
    // temporary name and are renamed into place, so a failure leaves the current file
    // and an earlier backup copy whole. The file is never replaced unless its backup
    // copy has been made first, and both reach the disk before the box says so.
    // Whatever stands at the .bak name is replaced, a link too: written through, it
    // would overwrite the file it names, wherever that lies. A link at the file's own
    // name is the user's way to keep it, so the file it names is restored.
    const QString backup_copy = file_path + QStringLiteral(".bak");
    const bool had_file = QFileInfo::exists(file_path);
    if (had_file)
        keep_file_under(file_path, backup_copy, CopySync::Synced);
    // A link at the file's name that leads to its .bak, now a name of the file: the
    // version would take the name that keeps the file.
    const QFileInfo backup_info(backup_copy);
    if (had_file
        && QFileInfo(file_path).canonicalFilePath()
               == join_path(QFileInfo(backup_info.absolutePath()).canonicalFilePath(), backup_info.fileName()))
        throw std::runtime_error(
            QStringLiteral("'%1' is a link to its own backup copy '%2'").arg(file_path, backup_copy).toStdString());
    copy_file_with_metadata(version_path, file_path, CopySync::Synced, TargetLink::Follow);
    return had_file;
}

}  // namespace

struct VersionBrowser::RestoreOutcome {
    bool kept_backup = false;
    std::optional<QString> failure;  // the failure's text
};

VersionBrowser::~VersionBrowser()
{
    // The thread posts its outcome to this dialog; a post left undelivered goes with it.
    if (restore_thread_.joinable())
        restore_thread_.join();
}

void VersionBrowser::restore_version()
{
    if (restoring_)
        return;
    const int row = version_list->currentRow();
    if (row < 0 || row >= versions.size())
        return;
    const VersionEntry version = versions[row];

    build_confirm_dialog();
    if (run_dialog(confirm_dialog) != QDialog::Accepted)
        return;

    restoring_ = true;
    restore_button->setEnabled(false);
    compare_button->setEnabled(false);
    try {
        restore_thread_ = std::thread([this, version_path = version.path, target = file_path] {
            RestoreOutcome outcome;
            try {
                outcome.kept_backup = restore_file(version_path, target);
            } catch (...) {
                outcome.failure = current_error_text();  // nothing may escape the thread
            }
            QMetaObject::invokeMethod(
                this, [this, outcome] { finish_restore(outcome); }, Qt::QueuedConnection);
        });
    } catch (const std::exception &failure) {
        finish_restore({false, failure_description(failure)});  // no thread to copy on
    }
}

void VersionBrowser::finish_restore(const RestoreOutcome &outcome)
{
    if (restore_thread_.joinable())
        restore_thread_.join();  // its last act was the post that called this
    if (outcome.failure) {
        show_message(MessageKind::Critical, this, translate("error"),
                     translate("failed_to_restore", {*outcome.failure}));
    } else {
        // Without a current file there is no backup copy to name: the first line only.
        const QString text = outcome.kept_backup ? translate("file_restored", {file_path + QStringLiteral(".bak")})
                                                 : translate("file_restored").section(u'\n', 0, 0);
        show_message(MessageKind::Information, this, translate("success"), text);
    }
    restoring_ = false;
    restore_button->setEnabled(true);
    compare_button->setEnabled(true);
    const bool close = close_requested_;
    close_requested_ = false;
    if (!outcome.failure)
        accept();
    else if (close)
        reject();
    emit restore_finished();
}

void VersionBrowser::reject()
{
    if (restoring_) {
        close_requested_ = true;  // the restore's box must still be seen, over this dialog
        return;
    }
    QDialog::reject();
}

void VersionBrowser::build_confirm_dialog()
{
    confirm_dialog = new QDialog(this);
    confirm_dialog->setWindowTitle(translate("confirm_restore"));
    confirm_dialog->setModal(true);
    place_dialog(confirm_dialog, QRect(300, 150, 400, 120));

    auto *layout = new QVBoxLayout;
    message_label = new QLabel(translate("restore_version_over", {QFileInfo(file_path).fileName()}));
    message_label->setTextFormat(Qt::PlainText);  // a file name, never markup
    message_label->setWordWrap(true);
    layout->addWidget(message_label);

    auto *buttons = new QHBoxLayout;
    yes_btn = new QPushButton(translate("yes"));
    no_btn = new QPushButton(translate("no"));
    buttons->addWidget(yes_btn);
    buttons->addWidget(no_btn);
    layout->addLayout(buttons);
    connect(yes_btn, &QPushButton::clicked, confirm_dialog, &QDialog::accept);
    connect(no_btn, &QPushButton::clicked, confirm_dialog, &QDialog::reject);
    confirm_dialog->setLayout(layout);
}
