#include "app/main_window.h"

#include "app/settings.h"
#include "app/styles.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "base/dialog_runner.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// The group has no parent yet; it gets one when the page's layout takes it in. The title is
// translated once here, so a new group also needs a line in update_settings_tab_text().
QGroupBox *make_group(const char *title_key)
{
    auto *group = new QGroupBox(translate(title_key));
    group->setStyleSheet(get_group_box_style());
    return group;
}

// Reads the setting once and connects nothing: a later change of config does not reach the box,
// and a click does not reach config. Saving and resetting therefore copy the values themselves.
QCheckBox *make_check(const char *text_key, const QString &setting_key, const SettingsMap &config)
{
    auto *check = new QCheckBox(translate(text_key));
    check->setStyleSheet(get_checkbox_style());
    check->setChecked(config.value(setting_key).toBool());
    return check;
}

}  // namespace

// config must be loaded before this runs, since the check boxes take their state from it here. The
// page is returned without a parent for the caller to place.
QWidget *MainWindow::create_settings_tab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    language_group = make_group("language_settings");
    auto *language_layout = new QVBoxLayout(language_group);
    language_layout->setSpacing(10);
    auto *language_selector_layout = new QHBoxLayout;
    language_selector_layout->setSpacing(10);
    select_language_label = new QLabel(translate("select_language"));
    select_language_label->setTextFormat(Qt::PlainText);
    select_language_label->setStyleSheet(CAPTION_LABEL_STYLE);
    language_selector_layout->addWidget(select_language_label);
    language_combo = new QComboBox;
    language_combo->setStyleSheet(get_combo_box_style());
    // Each language is named in its own words, whatever the current language.
    for (const QString &lang_code : MultiLanguage::codes())
        language_combo->addItem(MultiLanguage::text(lang_code, QStringLiteral("language_name")), lang_code);
    // Looks for the language code stored with each item, not for the shown name. A code that is
    // not in the list gives -1, which leaves the drop-down without a selection.
    language_combo->setCurrentIndex(language_combo->findData(Language.get()));
    language_selector_layout->addWidget(language_combo);
    apply_language_btn = new QPushButton(translate("apply_language"));
    apply_language_btn->setStyleSheet(get_button_style("secondary"));
    // Picking a language in the drop-down has no effect by itself; the button applies it.
    connect(apply_language_btn, &QPushButton::clicked, this, &MainWindow::apply_language_change);
    language_selector_layout->addWidget(apply_language_btn);
    language_layout->addLayout(language_selector_layout);

    app_info_group = make_group("application_information");
    auto *app_info_layout = new QVBoxLayout(app_info_group);
    app_info_label = new QLabel(translate("app_info_text"));
    app_info_label->setTextFormat(Qt::PlainText);
    app_info_label->setAlignment(Qt::AlignCenter);
    // The one-line texts of most languages would otherwise widen the window past its size.
    app_info_label->setWordWrap(true);
    app_info_label->setStyleSheet(INFO_LABEL_STYLE);
    app_info_layout->addWidget(app_info_label);

    notify_group = make_group("notification_settings");
    auto *notify_layout = new QVBoxLayout(notify_group);
    notify_layout->setSpacing(8);
    notify_change_check = make_check("notify_on_change", NOTIFY_ON_CHANGE_KEY, *config);
    notify_backup_check = make_check("notify_on_backup", NOTIFY_ON_BACKUP_KEY, *config);
    notify_layout->addWidget(notify_change_check);
    notify_layout->addWidget(notify_backup_check);

    startup_group = make_group("startup_settings");
    auto *startup_layout = new QVBoxLayout(startup_group);
    auto_start_check = make_check("auto_start_monitor", AUTO_START_MONITOR_KEY, *config);
    startup_layout->addWidget(auto_start_check);

    auto *button_layout = new QHBoxLayout;
    button_layout->setSpacing(10);
    save_btn = new QPushButton(translate("save_all_settings"));
    save_btn->setStyleSheet(get_button_style("primary"));
    connect(save_btn, &QPushButton::clicked, this, &MainWindow::save_settings_clicked);
    reset_btn = new QPushButton(translate("reset_all_settings"));
    reset_btn->setStyleSheet(get_button_style("danger"));
    connect(reset_btn, &QPushButton::clicked, this, &MainWindow::reset_settings);
    button_layout->addWidget(save_btn);
    button_layout->addWidget(reset_btn);
    button_layout->addStretch();

    layout->addWidget(language_group);
    layout->addWidget(app_info_group);
    layout->addWidget(notify_group);
    layout->addWidget(startup_group);
    layout->addLayout(button_layout);
    // Takes up the spare height, so the groups stay together at the top of a tall window.
    layout->addStretch();
    return page;
}

// Changes texts only, so ticks not yet saved survive a language switch. The language names are
// left out because they do not depend on the current language.
void MainWindow::update_settings_tab_text()
{
    retext_guarded("log_error_updating_settings_tab", [this] {
        if (language_group)
            language_group->setTitle(translate("language_settings"));
        if (app_info_group)
            app_info_group->setTitle(translate("application_information"));
        if (notify_group)
            notify_group->setTitle(translate("notification_settings"));
        if (startup_group)
            startup_group->setTitle(translate("startup_settings"));
        if (select_language_label)
            select_language_label->setText(translate("select_language"));
        if (apply_language_btn)
            apply_language_btn->setText(translate("apply_language"));
        if (notify_change_check)
            notify_change_check->setText(translate("notify_on_change"));
        if (notify_backup_check)
            notify_backup_check->setText(translate("notify_on_backup"));
        if (auto_start_check)
            auto_start_check->setText(translate("auto_start_monitor"));
        if (app_info_label)
            app_info_label->setText(translate("app_info_text"));
        if (save_btn)
            save_btn->setText(translate("save_all_settings"));
        if (reset_btn)
            reset_btn->setText(translate("reset_all_settings"));
    });
}

// Needs the page to be built, since the boxes are read without a null check.
void MainWindow::save_settings_clicked()
{
    // config is updated before anything else, because the worker's snapshot below is taken from
    // it.
    config->set_value(NOTIFY_ON_CHANGE_KEY, notify_change_check->isChecked());
    config->set_value(NOTIFY_ON_BACKUP_KEY, notify_backup_check->isChecked());
    config->set_value(AUTO_START_MONITOR_KEY, auto_start_check->isChecked());
    save_settings();
    // A running worker gets a map of its own, made from a snapshot of config. One that is not
    // running is passed over; init_backup_worker() builds its replacement from config.
    if (backup_worker && backup_worker->isRunning())
        backup_worker->set_config(std::make_shared<SettingsMap>(config->snapshot()));
    show_message(MessageKind::Information, this, translate("settings_saved"), translate("all_settings_saved"));
}

void MainWindow::reset_settings()
{
    settings->clear();
    config->replace(default_settings());
    load_settings();
    source_folder_input->clear();
    backup_folder_input->clear();
    notify_change_check->setChecked(true);
    notify_backup_check->setChecked(true);
    auto_start_check->setChecked(true);
    if (monitor)
        monitor->stop();
    // Also without a monitor: an automatic start whose folder was missing showed the running look.
    is_monitor_running = false;
    set_monitor_look(MonitorLook::Stopped);
    if (backup_worker) {
        backup_worker->stop();  // a run in progress ends at its next file
        // What it had not begun was meant for the folders just cleared.
        backup_worker->discard_pending();
    }
    show_message(MessageKind::Information, this, translate("settings_reset"), translate("all_settings_reset"));
}
