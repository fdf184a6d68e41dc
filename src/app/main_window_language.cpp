#include "app/main_window.h"

#include "base/dialog_runner.h"
#include "base/logging.h"
#include "history/ui/file_comparison_dialog.h"
#include "history/ui/version_browser.h"
#include "i18n/language_file.h"
#include "i18n/translations.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>

#include <exception>
#include <vector>

namespace {

using Retexter = bool (*)(QWidget *window);

// Re-texts window when it is a Dialog; true when it was one.
template <typename Dialog> bool retext_as(QWidget *window)
{
    auto *dialog = qobject_cast<Dialog *>(window);
    if (dialog)
        dialog->update_language();
    return dialog != nullptr;
}

// The dialog kinds that re-text themselves, tried in this order on each top-level
// window (one retext_as<Kind> per kind); every other window is left alone.
const std::vector<Retexter> &dialog_kinds()
{
    static const std::vector<Retexter> kinds = {&retext_as<FileComparisonDialog>, &retext_as<VersionBrowser>};
    return kinds;
}

}  // namespace

void MainWindow::apply_language_change()
{
    const QString code = language_combo->currentData().toString();
    if (code.isEmpty()) {
        show_message(MessageKind::Warning, this, translate("language_error"), translate("select_valid_language"));
        return;
    }
    if (code == Language.get()) {
        show_message(MessageKind::Information, this, translate("language_change"),
                     translate("language_already_active"));
        return;
    }
    if (!save_language_setting(code)) {
        // Still in the language that stays current.
        show_message(MessageKind::Critical, this, translate("error"), translate("failed_save_language"));
        return;
    }
    Language.set(code);
    // Every window and dialog follows: open ones get a layout direction change.
    QGuiApplication::setLayoutDirection(layout_direction_of(code));
    update_all_ui_text();
    show_message(MessageKind::Information, this, translate("language_change"), translate("language_changed", {code}));
}

void MainWindow::update_all_ui_text()
{
    try {
        setWindowTitle(translate("title"));
        if (tab_widget) {
            const char *tab_keys[] = {"monitor_tab", "backup_tab", "restore_tab", "settings_tab"};
            for (int i = 0; i < 4; ++i)
                tab_widget->setTabText(i, translate(tab_keys[i]));
        }
        update_monitor_tab_text();
        update_backup_tab_text();
        update_restore_tab_text();
        update_settings_tab_text();
        update_status_bar_text();
        update_open_dialogs_language();
    } catch (const std::exception &e) {
        logger().error(translate("log_error_updating_ui_text", {QString::fromUtf8(e.what())}));
    }
}

void MainWindow::update_open_dialogs_language()
{
    try {
        // Hidden dialogs are listed too, and re-texted like shown ones.
        for (QWidget *window : QApplication::topLevelWidgets())
            for (Retexter retext : dialog_kinds())
                if (retext(window))
                    break;
    } catch (const std::exception &e) {
        logger().error(QStringLiteral("Error updating open dialogs language: ") + QString::fromUtf8(e.what()));
    }
}
