/*
 * Builds the page with the source folder, the start and stop buttons and the list of recent
 * changes. It also makes the row delegate and the timer through which reports reach that list:
 * they queue up in MainWindow, and flush_reports appends them in batches. The buttons lead to
 * select_source_folder, start_monitor and stop_monitor, which call set_monitor_look to change the
 * controls made here. update_monitor_tab_text renews the captions after a language change.
 */
#include "app/main_window.h"

#include "app/styles.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QWidget *MainWindow::create_monitor_tab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    folder_group = new QGroupBox(translate("folder_to_monitor"));
    folder_group->setStyleSheet(get_group_box_style());
    // Made with the group as its parent, so widgets added to the row belong to the group at once.
    auto *folder_row = new QHBoxLayout(folder_group);
    folder_row->setSpacing(10);
    // set_monitor_look disables this field while the monitor runs. The Browse button stays usable,
    // because select_source_folder stops the monitor itself before the new folder is taken into
    // use.
    source_folder_input = new QLineEdit(config->value(SOURCE_FOLDER_KEY).toString());
    source_folder_input->setStyleSheet(get_input_style());
    // Only the Browse button changes the folder; typing would show a folder not in use.
    source_folder_input->setReadOnly(true);
    folder_select_btn = new QPushButton(translate("browse"));
    folder_select_btn->setStyleSheet(get_button_style("secondary"));
    connect(folder_select_btn, &QPushButton::clicked, this, &MainWindow::select_source_folder);
    folder_row->addWidget(source_folder_input);
    folder_row->addWidget(folder_select_btn);

    monitor_control_group = new QGroupBox(translate("monitor_controls"));
    monitor_control_group->setStyleSheet(get_group_box_style());
    auto *control_row = new QHBoxLayout(monitor_control_group);
    control_row->setSpacing(10);
    start_monitor_btn = new QPushButton(translate("start_monitor"));
    // Text and style are only a start; init_ui calls set_monitor_look once all pages exist and
    // sets both to match the settings.
    start_monitor_btn->setStyleSheet(get_button_style("primary"));
    connect(start_monitor_btn, &QPushButton::clicked, this, &MainWindow::start_monitor);
    stop_monitor_btn = new QPushButton(translate("stop_monitor"));
    stop_monitor_btn->setStyleSheet(get_button_style("secondary"));
    connect(stop_monitor_btn, &QPushButton::clicked, this, &MainWindow::stop_monitor);
    control_row->addWidget(start_monitor_btn);
    control_row->addWidget(stop_monitor_btn);
    // Takes up the spare width, so the two buttons stay together at the start of the row.
    control_row->addStretch();

    file_list_group = new QGroupBox(translate("recent_changes"));
    file_list_group->setStyleSheet(get_group_box_style());
    auto *file_list_layout = new QVBoxLayout(file_list_group);
    file_list = new QListWidget;
    file_list->setStyleSheet(get_list_widget_style());
    file_list->setLayoutDirection(Qt::LeftToRight);  // time, change and path keep their order in Arabic
    // Every line is one line of text: without uniform sizes each layout measures every
    // row again, which makes a run of thousands of files freeze the window.
    file_list_rows = new WidestRowDelegate(file_list);
    // The report methods use this timer directly, so the page must be built before the first
    // report arrives. It fires once per start: with the last flush 30 ms ago,
    // schedule_report_flush starts it for the remaining 70 of 100 ms, and reports that come in
    // meanwhile share that flush.
    report_flush_timer = new QTimer(this);
    report_flush_timer->setSingleShot(true);
    connect(report_flush_timer, &QTimer::timeout, this, &MainWindow::flush_reports);
    // The handler gets nothing but the clicked row, so the row's text has to carry the path of the
    // file.
    connect(file_list, &QListWidget::itemDoubleClicked, this, &MainWindow::show_file_history);
    file_list_layout->addWidget(file_list);

    layout->addWidget(folder_group);
    layout->addWidget(monitor_control_group);
    layout->addWidget(file_list_group);
    return page;
}

void MainWindow::update_monitor_tab_text()
{
    // Rows already in the list keep the wording they were added with.
    retext_guarded("log_error_updating_monitor_tab", [this] {
        if (folder_group)
            folder_group->setTitle(translate("folder_to_monitor"));
        if (monitor_control_group)
            monitor_control_group->setTitle(translate("monitor_controls"));
        if (file_list_group)
            file_list_group->setTitle(translate("recent_changes"));
        // This caption depends on the state as well as the language: a switch during monitoring
        // must give "monitoring" again, not "start_monitor".
        if (start_monitor_btn)
            start_monitor_btn->setText(translate(is_monitor_running ? "monitoring" : "start_monitor"));
        if (stop_monitor_btn)
            stop_monitor_btn->setText(translate("stop_monitor"));
        if (folder_select_btn)
            folder_select_btn->setText(translate("browse"));
    });
}
