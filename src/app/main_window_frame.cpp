/*
 * Puts the main window together and holds the helpers the tab pages share. init_ui makes the
 * status log, then the four pages, then the frame around them, and last sets the look of the
 * monitor controls. set_monitor_look only changes widgets; starting or stopping the monitor is up
 * to its callers. append_status sends a line through the same queue as the reports, and
 * retext_guarded keeps a failed translation in one part of the window from stopping the others.
 */
#include "app/main_window.h"

#include "app/styles.h"
#include "base/logging.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

void MainWindow::init_ui()
{
    auto *central = new QWidget;
    central->setStyleSheet(PAGE_STYLE);
    auto *layout = new QVBoxLayout;

    // Built before the pages, so a list that fails to fill while its page is built
    // can say so here.
    status_bar = new QTextEdit;
    status_bar->setReadOnly(true);
    status_bar->setMaximumHeight(120);
    status_bar->setStyleSheet(get_status_bar_style());

    // Goes ahead of the backup page because it creates report_flush_timer, which
    // flush_status_lines starts when lines are left over.
    monitor_tab = create_monitor_tab();
    backup_tab = create_backup_tab();
    restore_tab = create_restore_tab();
    settings_tab = create_settings_tab();

    tab_widget = new QTabWidget;
    tab_widget->setStyleSheet(get_tab_widget_style());
    // update_all_ui_text sets these titles by index, 0 for monitor up to 3 for settings, so a
    // change of order here needs the same change there.
    tab_widget->addTab(monitor_tab, translate("monitor_tab"));
    tab_widget->addTab(backup_tab, translate("backup_tab"));
    tab_widget->addTab(restore_tab, translate("restore_tab"));
    tab_widget->addTab(settings_tab, translate("settings_tab"));

    progress_bar = new QProgressBar;
    progress_bar->setStyleSheet(get_progress_bar_style());
    // Stays hidden until flush_reports gets a progress value between 1 and 99.
    progress_bar->hide();

    layout->addWidget(tab_widget);
    layout->addWidget(progress_bar);
    layout->addWidget(status_bar);
    layout->setSpacing(10);
    layout->setContentsMargins(15, 15, 15, 15);
    // The layout was made without a widget, so the tabs, progress bar and status log become
    // children of central here.
    central->setLayout(layout);
    setCentralWidget(central);

    monitor_status = new QLabel;
    monitor_status->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(monitor_status);

    // The initial look follows the settings alone; nothing has started yet.
    set_monitor_look(auto_start_applies() ? MonitorLook::RunningAutoStarted : MonitorLook::Stopped);
}

bool MainWindow::auto_start_applies() const
{
    // Both must hold: the option is on and a source folder is stored. Whether that folder still
    // exists is not checked.
    return config->value(AUTO_START_MONITOR_KEY).toBool() && !config->value(SOURCE_FOLDER_KEY).toString().isEmpty();
}

void MainWindow::set_monitor_look(MonitorLook look)
{
    // Both running looks share the texts and enabled states; they differ only in the style of the
    // start button.
    const bool running = look != MonitorLook::Stopped;
    if (monitor_status) {
        monitor_status->setText(translate(running ? "monitor_running" : "monitor_stopped"));
        monitor_status->setStyleSheet(running ? RUNNING_LABEL_STYLE : STOPPED_LABEL_STYLE);
    }
    if (start_monitor_btn) {
        start_monitor_btn->setText(translate(running ? "monitoring" : "start_monitor"));
        switch (look) {
        case MonitorLook::Stopped: start_monitor_btn->setStyleSheet(get_button_style("primary")); break;
        case MonitorLook::RunningAutoStarted: start_monitor_btn->setStyleSheet(GRADIENT_RUNNING_BUTTON_STYLE); break;
        case MonitorLook::RunningStarted: start_monitor_btn->setStyleSheet(LIGHT_GREEN_RUNNING_BUTTON_STYLE); break;
        }
    }
    // The start button stays enabled while running, as start_monitor returns early then; only the
    // stop button follows the state.
    if (stop_monitor_btn)
        stop_monitor_btn->setEnabled(running);
    if (source_folder_input)
        source_folder_input->setEnabled(!running);
}

void MainWindow::append_status(const QString &line)
{
    // Without the log widget the line is dropped, not queued.
    if (!status_bar)
        return;
    // Reported lines still waiting come first, so the log keeps the order of events;
    // during a flood the line waits behind them.
    pending_status_lines.append(line);
    flush_status_lines();
}

void MainWindow::retext_guarded(const char *log_key, const std::function<void()> &steps)
{
    // Steps run in order within the call, so after a throw the widgets not yet reached keep their
    // old text. The error is logged and the caller goes on, for example with the next tab. Only
    // std::exception is caught.
    try {
        steps();
    } catch (const std::exception &e) {
        logger().error(translate(log_key, {QString::fromUtf8(e.what())}));
    }
}

void MainWindow::update_status_bar_text()
{
    retext_guarded("log_error_updating_status_bar", [this] {
        // Only the text depends on the language; the style set by set_monitor_look still fits.
        if (monitor_status)
            monitor_status->setText(translate(is_monitor_running ? "monitor_running" : "monitor_stopped"));
    });
}
