#include "main_window.h"

#include "code_point_order.h"
#include "fs_path.h"
#include "settings_map.h"
#include "styles.h"
#include "translations.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

std::runtime_error listing_error(const std::error_code &error, const QString &folder)
{
    return std::runtime_error((QString::fromStdString(error.message()) + ": " + folder).toStdString());
}

// The names directly in folder that are folders (links to folders included), in
// descending code-point order, so the newest timestamp folder comes first.
QStringList sub_folder_names_descending(const QString &folder)
{
    const fs::path root = to_fs_path(folder);
    std::error_code error;
    fs::directory_iterator it(root, error);
    if (error)
        throw listing_error(error, folder);
    QStringList names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            throw listing_error(error, folder);
        names.append(from_fs_path(it->path().filename()));
    }
    if (error)
        throw listing_error(error, folder);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return code_point_less(b, a); });

    QStringList folders;
    for (const QString &name : names) {
        std::error_code not_a_folder;
        if (fs::is_directory(root / to_fs_path(name), not_a_folder))
            folders.append(name);
    }
    return folders;
}

// "20250723_141502" reads as "20250723 141502"; hyphens show as slashes.
QString display_name(QString name) { return name.replace(u'_', u' ').replace(u'-', u'/'); }

}  // namespace

QWidget *MainWindow::create_backup_tab()
{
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
    backup_folder_label->setTextFormat(Qt::PlainText);
    backup_folder_label->setStyleSheet(CAPTION_LABEL_STYLE);
    backup_folder_input = new QLineEdit(config->value(QStringLiteral("backup_folder")).toString());
    backup_folder_input->setStyleSheet(get_input_style());
    // Only the Browse button changes the folder; typing would show a folder not in use.
    backup_folder_input->setReadOnly(true);
    backup_folder_btn = new QPushButton(translate("browse"));
    backup_folder_btn->setStyleSheet(get_button_style("secondary"));
    connect(backup_folder_btn, &QPushButton::clicked, this, &MainWindow::select_backup_folder);
    folder_row->addWidget(backup_folder_label);
    folder_row->addWidget(backup_folder_input);
    folder_row->addWidget(backup_folder_btn);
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
    history_layout->addWidget(backup_history_list);
    update_backup_history();

    layout->addWidget(backup_settings_group);
    layout->addWidget(backup_history_group);
    return page;
}

void MainWindow::update_backup_history()
{
    if (!backup_history_list)
        return;
    backup_history_list->clear();
    const QString folder = config->value(QStringLiteral("backup_folder")).toString();
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    try {
        for (const QString &name : sub_folder_names_descending(folder))
            backup_history_list->addItem(display_name(name));
    } catch (const std::exception &e) {
        append_status(translate("error_updating_history", {QString::fromUtf8(e.what())}));
    }
}

void MainWindow::update_backup_tab_text()
{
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
