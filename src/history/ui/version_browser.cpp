/*
 * Builds the version dialog for one file and replaces its texts when the language changes.
 * Construction runs in a fixed order, widgets, connections, layout, then the listing, because
 * filling the list already starts a preview. From then on a row change reaches show_version, whose
 * reading task hands its text to the preview through a signal, while the buttons lead to
 * restoring, comparing or rejecting. Widgets are kept as members so that their texts can be
 * replaced later.
 */
#include "history/ui/version_browser.h"

#include "base/error_text.h"
#include "base/logging.h"
#include "history/ui/dialog_placement.h"
#include "history/ui/latest_text_task.h"
#include "history/ui/line_view.h"
#include "i18n/translations.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

VersionBrowser::VersionBrowser(const QString &file_path, const QString &backup_folder, const QString &source_folder)
    : QDialog(nullptr), file_path(file_path), backup_folder(backup_folder), source_folder(source_folder)
{
    // The title names the file without its folders: "/work/src/a.txt" gives "a.txt".
    setWindowTitle(translate("version_history", {QFileInfo(file_path).fileName()}));
    place_dialog(this, QRect(300, 300, 800, 600));

    auto *layout = new QVBoxLayout;
    version_list = new QListWidget;
    // Timestamps read left to right; in a right-to-left list their two numbers would swap places.
    version_list->setLayoutDirection(Qt::LeftToRight);
    // Connected before the list is filled, so the first selection already previews.
    connect(version_list, &QListWidget::currentItemChanged, this, &VersionBrowser::show_version);
    preview = new LineView;
    // It never enters the layout, so it needs the dialog as its parent to be deleted with it.
    preview_task_ = new LatestTextTask(this);
    connect(preview_task_, &LatestTextTask::ready, preview, &LineView::setPlainText);

    // Close has the action role too, so the box never accepts or rejects by itself.
    auto *buttons = new QDialogButtonBox;
    restore_button = buttons->addButton(translate("restore"), QDialogButtonBox::ActionRole);
    compare_button = buttons->addButton(translate("compare"), QDialogButtonBox::ActionRole);
    close_btn = buttons->addButton(translate("close"), QDialogButtonBox::ActionRole);
    connect(restore_button, &QPushButton::clicked, this, &VersionBrowser::restore_version);
    connect(compare_button, &QPushButton::clicked, this, &VersionBrowser::compare_versions);
    connect(close_btn, &QPushButton::clicked, this, &VersionBrowser::reject);
    connect(buttons, &QDialogButtonBox::rejected, this, &VersionBrowser::reject);

    layout->addWidget(version_list);
    layout->addWidget(preview);
    layout->addWidget(buttons);
    setLayout(layout);

    // Must come last: it calls show_version, which uses preview and preview_task_. It may also
    // throw, and by now setLayout has made the widgets children of the dialog, so the base
    // destructor frees them.
    load_versions();
}

void VersionBrowser::update_language()
{
    try {
        setWindowTitle(translate("version_history", {QFileInfo(file_path).fileName()}));
        // Generic because QPushButton and QLabel share no base class that declares setText; a null
        // widget is skipped.
        const auto retext = [](auto *widget, const char *key) {
            if (widget)
                widget->setText(translate(key));
        };
        retext(restore_button, "restore");
        retext(compare_button, "compare");
        retext(close_btn, "close");
        // Null until Compare is first pressed; after that it is the dialog built by the last
        // press, even if already closed.
        if (version_selection_dialog) {
            version_selection_dialog->setWindowTitle(translate("select_versions_to_compare"));
            retext(first_version_label, "first_version");
            retext(second_version_label, "second_version");
            retext(ok_btn, "ok");
            retext(cancel_btn, "cancel");
        }
        if (confirm_dialog) {
            confirm_dialog->setWindowTitle(translate("confirm_restore"));
            if (message_label)
                message_label->setText(translate("restore_version_over", {QFileInfo(file_path).fileName()}));
            retext(yes_btn, "yes");
            retext(no_btn, "no");
        }
    } catch (const std::exception &failure) {
        // Texts set before the failure stay in the new language, the rest keep the old one.
        logger().error("Error updating VersionBrowser language: " + failure_description(failure));
    }
}
