/*
 * Builds the page that shows the backup folder and lists the backups in it. The folder path comes
 * from config, once when the page is made and again on each history refresh, so a caller has to
 * store a new path before it refreshes the list. Button clicks go to select_backup_folder and
 * manual_backup. After a language change, update_backup_tab_text sets the captions again through
 * the widget pointers kept here.
 */
#include "app/main_window.h"

#include "app/styles.h"
#include "backup/backup_layout.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

QWidget *MainWindow::create_backup_tab()
{
    // Has no parent yet; init_ui adds the page to the tab widget, which then owns it.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    backup_settings_group = new QGroupBox(translate("backup_settings"));
    backup_settings_group->setStyleSheet(get_group_box_style());
    auto *settings_layout = new QVBoxLayout(backup_settings_group);
    settings_layout->setSpacing(10);
    auto *folder_row = new QHBoxLayout;
    folder_row->setSpacing(10);
    backup_folder_label = new QLabel(translate("backup_folder"));
    // A label guesses by default whether its text is rich text; this shows a caption as written,
    // even with markup characters in it.
    backup_folder_label->setTextFormat(Qt::PlainText);
    backup_folder_label->setStyleSheet(CAPTION_LABEL_STYLE);
    backup_folder_input = new QLineEdit(config->value(BACKUP_FOLDER_KEY).toString());
    backup_folder_input->setStyleSheet(get_input_style());
    // Only the Browse button changes the folder; typing would show a folder not in use.
    backup_folder_input->setReadOnly(true);
    backup_folder_btn = new QPushButton(translate("browse"));
    backup_folder_btn->setStyleSheet(get_button_style("secondary"));
    connect(backup_folder_btn, &QPushButton::clicked, this, &MainWindow::select_backup_folder);
    folder_row->addWidget(backup_folder_label);
    folder_row->addWidget(backup_folder_input);
    folder_row->addWidget(backup_folder_btn);
    // folder_row belongs to no widget until now, so its label, input and button get
    // backup_settings_group as their parent here.
    settings_layout->addLayout(folder_row);
    manual_backup_btn = new QPushButton(translate("backup_now"));
    manual_backup_btn->setStyleSheet(get_button_style("primary"));
    connect(manual_backup_btn, &QPushButton::clicked, this, &MainWindow::manual_backup);
    settings_layout->addWidget(manual_backup_btn);

    backup_history_group = new QGroupBox(translate("backup_history"));
    backup_history_group->setStyleSheet(get_group_box_style());
    auto *history_layout = new QVBoxLayout(backup_history_group);
    backup_history_list = new QListWidget;
    backup_history_list->setStyleSheet(get_list_widget_style());
    backup_history_list->setLayoutDirection(Qt::LeftToRight);  // "20250724 090000" keeps its order in Arabic
    history_layout->addWidget(backup_history_list);
    // Comes after backup_history_list is set, since the call does nothing without a list.
    update_backup_history();

    layout->addWidget(backup_settings_group);
    layout->addWidget(backup_history_group);
    return page;
}

void MainWindow::update_backup_history()
{
    if (!backup_history_list)
        return;
    // Cleared before the folder is checked: with no folder set, or one gone from the disk, the
    // list ends up empty and does not keep the rows of an earlier folder.
    backup_history_list->clear();
    const QString folder = config->value(BACKUP_FOLDER_KEY).toString();
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    // Reading the folder can throw. The error becomes a status line and the page stays usable;
    // rows added before the throw remain in the list.
    try {
        for (const QString &name : folder_names_newest_first(folder))
            backup_history_list->addItem(folder_display_text(name));
    } catch (const std::exception &e) {
        append_status(translate("error_updating_history", {QString::fromUtf8(e.what())}));
    }
}

void MainWindow::update_backup_tab_text()
{
    // Only captions change here. The folder path and the history rows stay as they are, so a
    // language change does not read the disk again.
    retext_guarded("log_error_updating_backup_tab", [this] {
        if (backup_settings_group)
            backup_settings_group->setTitle(translate("backup_settings"));
        if (backup_history_group)
            backup_history_group->setTitle(translate("backup_history"));
        if (backup_folder_label)
            backup_folder_label->setText(translate("backup_folder"));
        if (backup_folder_btn)
            backup_folder_btn->setText(translate("browse"));
        if (manual_backup_btn)
            manual_backup_btn->setText(translate("backup_now"));
    });
}
