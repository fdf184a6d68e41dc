// The live language switch: re-texting in place, the file written first, the boxes.
#include "app/main_window.h"
#include "history/ui/file_comparison_dialog.h"
#include "history/ui/version_browser.h"
#include "i18n/translations.h"
#include "settings_store_fixture.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "window_test_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The tests read this file after a switch, seed it before a start, or put a folder at its path so
// that the write fails.
QString language_file() { return TestEnvironment::current().program_dir() + "/Language.txt"; }

// Looks the text up in the table of the given code, whatever language is current, and then fills
// the placeholders. Expected texts therefore never depend on the switch under test: text_of("DE",
// "version_history", {"alpha.txt"}) gives the German title with the file name in it.
QString text_of(const QString &code, const char *key, const QStringList &values = {})
{
    return fill_placeholders(MultiLanguage::text(code, QString::fromLatin1(key)), values);
}

// What re-texting must leave alone: every widget's sheet and enabled state.
QList<QPair<QString, bool>> widget_states(const QWidget &window)
{
    // The list follows the order of the widget tree, and the window itself is not in it. Two lists
    // are compared position by position, so a widget that is added, removed or moved between two
    // calls makes them differ as well.
    QList<QPair<QString, bool>> states;
    for (const QWidget *widget : window.findChildren<QWidget *>())
        states.append({widget->styleSheet(), widget->isEnabled()});
    return states;
}

}  // namespace

// The current language, the application's layout direction and the language file are shared by all
// tests in the process. Each test therefore relies on init() for an English, left-to-right start
// without a language file, and builds its window only after that.
class TestLanguageSwitch : public QObject {
    Q_OBJECT

    QString source;

private slots:
    void initTestCase()
    {
        // Made once for the whole run: the tests read or copy from this folder but do not change
        // it.
        source = TestEnvironment::current().make_folder("switch_source");
        // The second argument runs 1, 2, 0, 1, 2, 0 over the six names, so alpha.txt and delta.txt
        // tie, and sorting by size has to deal with equal keys.
        int size = 1;
        for (const char *name : {"alpha.txt", "Beta.md", "gamma.csv", "delta.txt", "sub/alpine.py", "sub/zeta.txt"})
            write_file(source + "/" + name, size++ % 3);  // equal sizes too
    }

    // Both removals are needed: a test may leave a plain file at the path or, in the unwritable
    // case, a folder, which QFile::remove does not delete. The store turns the automatic start
    // off, so a window opens with the monitor stopped unless a test writes its own store.
    void init()
    {
        DialogScript::current().clear();
        Language.set("EN");
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QFile::remove(language_file());
        QDir(language_file()).removeRecursively();
        write_store("source_folder=" + source + "\nauto_start_monitor=false\n");
    }

    // The last test leaves a plain file with DE in it, so removing a file is enough here.
    void cleanupTestCase()
    {
        Language.set("EN");
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QFile::remove(language_file());
    }

    void switch_retexts_in_place_keeping_choices_data()
    {
        // Arabic is the row that also turns the layout round; the other two stay left to right.
        QTest::addColumn<QString>("code");
        QTest::newRow("German") << "DE";
        QTest::newRow("Russian") << "RU";
        QTest::newRow("Arabic") << "AR";
    }

    void switch_retexts_in_place_keeping_choices()
    {
        QFETCH(QString, code);
        MainWindow window;
        // The choices are made by item data, not by visible text, because the text is what the
        // switch replaces.
        choose(window.sort_combo, "size");
        choose(window.sort_order_combo, "desc");
        window.search_input->setText("a");
        window.notify_backup_check->setChecked(false);
        window.file_list->addItem("[2025-07-23 14:15:02] Modified: /x");
        const QStringList shown = list_rows(window.file_browser);
        // Without this check the later comparison of the rows could pass with two empty lists.
        QVERIFY(shown.size() >= 3);
        // Taken after the choices above and before the switch, so that any difference found later
        // comes from the switch alone.
        const auto states = widget_states(window);

        choose(window.language_combo, code);
        // The box comes up inside apply_language_change(), so it has to be announced before the
        // call.
        DialogScript::current().expect_message();
        window.apply_language_change();
        // The direction is set for the application, and the window and its children have to take
        // it over. Checking all three levels catches a widget that keeps a direction of its own.
        const Qt::LayoutDirection direction = code == "AR" ? Qt::RightToLeft : Qt::LeftToRight;
        QCOMPARE(QGuiApplication::layoutDirection(), direction);
        QCOMPARE(window.layoutDirection(), direction);
        QCOMPARE(window.tab_widget->layoutDirection(), direction);

        QCOMPARE(Language.get(), code);
        QFile file(language_file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole content is compared, so the file holds the bare code, for example RU, without
        // a line break or a key.
        QCOMPARE(QString::fromUtf8(file.readAll()), code);
        // The box already speaks the new language, so the language must be changed before the box
        // is shown.
        verify_only_box(MessageKind::Information, text_of(code, "language_change"),
                        text_of(code, "language_changed", {code}));
        // The comparison above builds its expected text from the same table, so it would also pass
        // if the table's text had no placeholder for the code. This line rules that out.
        QVERIFY(text_of(code, "language_changed", {code}).contains(code));

        QCOMPARE(window.windowTitle(), text_of(code, "title"));
        const char *tabs[] = {"monitor_tab", "backup_tab", "restore_tab", "settings_tab"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(window.tab_widget->tabText(i), text_of(code, tabs[i]));
        QCOMPARE(window.folder_group->title(), text_of(code, "folder_to_monitor"));
        QCOMPARE(window.start_monitor_btn->text(), text_of(code, "start_monitor"));
        QCOMPARE(window.backup_folder_label->text(), text_of(code, "backup_folder"));
        QCOMPARE(window.manual_backup_btn->text(), text_of(code, "backup_now"));
        QCOMPARE(window.file_browser_group->title(), text_of(code, "file_browser"));
        QCOMPARE(window.sort_label->text(), text_of(code, "sort_by"));
        QCOMPARE(window.language_group->title(), text_of(code, "language_settings"));
        QCOMPARE(window.notify_change_check->text(), text_of(code, "notify_on_change"));
        QCOMPARE(window.app_info_label->text(), text_of(code, "app_info_text"));
        QCOMPARE(window.reset_btn->text(), text_of(code, "reset_all_settings"));
        QCOMPARE(window.monitor_status->text(), text_of(code, "monitor_stopped"));

        // Choices, typed text, check states and list contents stay; texts follow the language.
        QCOMPARE(window.sort_combo->currentData().toString(), QString("size"));
        QCOMPARE(window.sort_combo->currentText(), text_of(code, "sort_by_size"));
        // A re-text that appended translated entries instead of renaming the old ones would leave
        // more than four.
        QCOMPARE(window.sort_combo->count(), 4);
        QCOMPARE(window.sort_order_combo->currentData().toString(), QString("desc"));
        QCOMPARE(window.sort_order_combo->currentText(), text_of(code, "descending"));
        QCOMPARE(window.search_input->text(), QString("a"));
        QCOMPARE(window.search_input->placeholderText(), text_of(code, "search_placeholder"));
        QCOMPARE(list_rows(window.file_browser), shown);
        QCOMPARE(window.language_combo->currentData().toString(), code);
        // The entries of the language list name each language in a fixed form and are not
        // translated.
        QCOMPARE(window.language_combo->itemText(4), QString("EN - English"));
        QVERIFY(!window.notify_backup_check->isChecked());
        QCOMPARE(list_rows(window.file_list), QStringList{"[2025-07-23 14:15:02] Modified: /x"});
        QVERIFY(widget_states(window) == states);
        if (code != "DE")  // fully translated tables: the texts really changed
            QVERIFY(window.tab_widget->tabText(0) != QString("Monitor"));
    }

    void running_look_keeps_its_sheet_across_switch()
    {
        // Unlike the store from init(), this one leaves the automatic start on, so the window
        // comes up with the sheet of a running monitor.
        write_store("source_folder=" + source + "\n");
        MainWindow window;
        window.is_monitor_running = true;
        // Re-texting picks "monitoring" or "start_monitor" by is_monitor_running and must not set
        // the sheet again, so the sheet is remembered here and compared after the switch.
        const QString sheet = window.start_monitor_btn->styleSheet();
        choose(window.language_combo, "RU");
        DialogScript::current().expect_message();
        window.apply_language_change();
        QCOMPARE(window.start_monitor_btn->text(), text_of("RU", "monitoring"));
        QCOMPARE(window.start_monitor_btn->styleSheet(), sheet);
        QCOMPARE(window.monitor_status->text(), text_of("RU", "monitor_running"));
    }

    // Open version browsers and comparison dialogs are top-level windows; a switch re-texts them too.
    void open_dialogs_are_retexted()
    {
        const QString backup = TestEnvironment::current().make_folder("switch_backup");
        // The version folder is named by date and time. It has to exist before the copy, since
        // QFile::copy creates no folders.
        QDir().mkpath(backup + "/20250723_141502");
        QFile::copy(source + "/alpha.txt", backup + "/20250723_141502/alpha.txt");
        MainWindow window;
        VersionBrowser browser(source + "/alpha.txt", backup, source);
        FileComparisonDialog comparison(source + "/alpha.txt", source + "/delta.txt", "v1", "v2");

        choose(window.language_combo, "DE");
        DialogScript::current().expect_message();
        window.apply_language_change();

        // The title carries the file name, so re-texting has to fill the placeholder again and not
        // just fetch the translated text.
        QCOMPARE(browser.windowTitle(), text_of("DE", "version_history", {"alpha.txt"}));
        QCOMPARE(comparison.windowTitle(), text_of("DE", "file_comparison"));
    }

    // Hebrew lays out right to left, and English after it left to right again.
    void layout_direction_follows_the_language()
    {
        MainWindow window;
        // One window goes through both switches. Each step is a real change, because the window
        // starts in English; with EN first, the switch would stop at the "already active" message.
        for (const auto &[code, direction] : {std::pair{"IW", Qt::RightToLeft}, std::pair{"EN", Qt::LeftToRight}}) {
            choose(window.language_combo, code);
            DialogScript::current().expect_message();
            window.apply_language_change();
            QCOMPARE(window.layoutDirection(), direction);
            QCOMPARE(window.language_combo->layoutDirection(), direction);
            // Lines of times, English change words and paths read in their own order.
            for (QWidget *list : {static_cast<QWidget *>(window.file_list), static_cast<QWidget *>(window.file_browser),
                                  static_cast<QWidget *>(window.backup_history_list)})
                QCOMPARE(list->layoutDirection(), Qt::LeftToRight);
        }
    }

    void language_already_active_writes_nothing()
    {
        // The language list starts on the current language, so applying without a choice asks for
        // EN while EN is active.
        MainWindow window;
        DialogScript::current().expect_message();
        window.apply_language_change();
        verify_only_box(MessageKind::Information, "Language Change", "Selected language is already active.");
        QVERIFY(!QFileInfo::exists(language_file()));
    }

    void no_chosen_language_warns()
    {
        MainWindow window;
        // Index -1 leaves the list without a current entry, so there is no code to read from it.
        window.language_combo->setCurrentIndex(-1);
        DialogScript::current().expect_message();
        window.apply_language_change();
        verify_only_box(MessageKind::Warning, "Language Error", "Please select a valid language.");
        QCOMPARE(Language.get(), QString("EN"));
    }

    void unwritable_language_file_keeps_old_language()
    {
        MainWindow window;
        // A folder where the file must go cannot be replaced by a file, also for root.
        QVERIFY(QDir().mkpath(language_file()));
        choose(window.language_combo, "RU");
        DialogScript::current().expect_message();
        window.apply_language_change();
        verify_only_box(MessageKind::Critical, "Error", "Failed to save language setting.");
        QCOMPARE(Language.get(), QString("EN"));
        QCOMPARE(window.tab_widget->tabText(0), QString("Monitor"));
        // A failed write does not reset the list: RU stays selected although EN is still in use,
        // so the user can try again without choosing anew.
        QCOMPARE(window.language_combo->currentData().toString(), QString("RU"));
        QVERIFY(QFileInfo(language_file()).isDir());
    }

    void stored_language_is_current_at_start()
    {
        // init() has set EN in memory, so the DE seen below can only come from this file. It must
        // be written and closed before the window is constructed, as the constructor reads it.
        QFile file(language_file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("DE");
        file.close();
        MainWindow window;
        QCOMPARE(window.language_combo->currentData().toString(), QString("DE"));
        QCOMPARE(window.language_combo->currentText(), QString("DE - Deutsch(German)"));
        QCOMPARE(window.save_btn->text(), text_of("DE", "save_all_settings"));
        QCOMPARE(window.windowTitle(), text_of("DE", "title"));
    }
};

WC_TEST_MAIN(TestLanguageSwitch)
#include "test_language_switch.moc"
