// The Settings page: the language selector, the check boxes, Save and Reset.
#include "app/main_window.h"
#include "app/styles.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "base/settings_map.h"
#include "i18n/translations.h"
#include "settings_store_fixture.h"
#include "support/test_environment.h"
#include "window_test_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

// Drives the Settings page through a real MainWindow, using its widgets and calling the Save and
// Reset handlers directly. Each test writes the store before making the window, because the check
// boxes take their state from it at construction. From there the tests compare four places that
// can disagree: the boxes, the settings map, the stored text and the worker's own map. A message
// must be expected before the handler that shows it is called, and the language is global, so it
// is set again before each test.
class TestSettingsTab : public QObject {
    Q_OBJECT

    static void verify_box(const QString &title, const QString &text, QWidget *parent)
    {
        verify_only_box(MessageKind::Information, title, text);
        // Compared as a pointer: the message must belong to the very window whose handler was
        // called.
        QCOMPARE(DialogScript::current().boxes().first().parent.data(), parent);
    }

private slots:
    void init()
    {
        DialogScript::current().clear();
        // The tests compare English titles and texts, so a language left over from elsewhere would
        // break them.
        Language.set("EN");
    }

    void language_selector_lists_every_language_in_its_own_words()
    {
        write_store("");
        MainWindow window;
        const QStringList &codes = MultiLanguage::codes();
        // The loop below runs over the codes alone; this fixed count catches extra entries in the
        // box as well as a language lost from the list itself.
        QCOMPARE(window.language_combo->count(), 22);
        for (int i = 0; i < codes.size(); ++i) {
            // The item's data carries the code and its visible text the language's own name, so
            // code that needs the choice can read the data whatever is displayed.
            QCOMPARE(window.language_combo->itemData(i).toString(), codes.at(i));
            QCOMPARE(window.language_combo->itemText(i), MultiLanguage::text(codes.at(i), "language_name"));
        }
        QCOMPARE(window.language_combo->currentData().toString(), QString("EN"));
        QCOMPARE(window.language_combo->currentText(), QString("EN - English"));
        // Three line breaks make four lines of text.
        QCOMPARE(window.app_info_label->text().count('\n'), 3);
        QCOMPARE(window.app_info_label->alignment(), Qt::AlignCenter);
    }

    void check_boxes_follow_stored_settings_data()
    {
        QTest::addColumn<QString>("stored");
        // The order is change notification, backup notification, automatic start, matching the
        // three checks in the test.
        QTest::addColumn<QList<bool>>("checked");
        QTest::newRow("nothing stored") << "" << QList<bool>{true, true, true};
        QTest::newRow("change notification off")
            << "notify_on_change=false\nnotify_on_backup=true\nauto_start_monitor=true\n"
            << QList<bool>{false, true, true};
        // "False" and "0" both clear a box, while the change notification key is missing and so
        // keeps its default of true.
        QTest::newRow("others off") << "notify_on_backup=False\nauto_start_monitor=0\n"
                                    << QList<bool>{true, false, false};
    }

    void check_boxes_follow_stored_settings()
    {
        QFETCH(QString, stored);
        QFETCH(QList<bool>, checked);
        write_store(stored);
        MainWindow window;
        QCOMPARE(window.notify_change_check->isChecked(), checked.at(0));
        QCOMPARE(window.notify_backup_check->isChecked(), checked.at(1));
        QCOMPARE(window.auto_start_check->isChecked(), checked.at(2));
    }

    void save_takes_check_boxes_and_hands_running_worker_a_copy_data()
    {
        QTest::addColumn<QString>("worker");
        QTest::newRow("no worker") << "none";
        // This worker is constructed but its thread is never started.
        QTest::newRow("stopped worker") << "stopped";
        QTest::newRow("running worker") << "running";
    }

    void save_takes_check_boxes_and_hands_running_worker_a_copy()
    {
        QFETCH(QString, worker);
        // Started automatically, the monitor watches this empty folder.
        const QString source = TestEnvironment::current().make_folder("save_source");
        write_store("source_folder=" + source + "\n");
        MainWindow window;
        if (worker != "none") {
            // The worker is given the window's own map, so comparing the two pointers after Save
            // shows whether Save replaced it.
            window.backup_worker = std::make_unique<BackupWorker>(window.config);
            if (worker == "running") {
                window.backup_worker->start();
                QTRY_VERIFY(window.backup_worker->isRunning());
            }
        }
        // Two boxes are cleared and the third is left alone, so a Save that wrote one value to all
        // of them would be noticed.
        window.notify_backup_check->setChecked(false);
        window.auto_start_check->setChecked(false);
        // Typed folder text is never read.
        window.source_folder_input->setText("/typed");
        DialogScript::current().expect_message();
        window.save_settings_clicked();

        verify_box("Settings Saved", "All settings have been saved.", &window);
        QCOMPARE(window.config->value(NOTIFY_ON_CHANGE_KEY), QVariant(true));
        QCOMPARE(window.config->value(NOTIFY_ON_BACKUP_KEY), QVariant(false));
        QCOMPARE(window.config->value(AUTO_START_MONITOR_KEY), QVariant(false));
        // The map still holds the stored folder, not "/typed".
        QCOMPARE(window.config->value(SOURCE_FOLDER_KEY).toString(), source);
        window.settings->sync();
        QVERIFY(stored_text().contains("notify_on_backup=false"));
        QVERIFY(stored_text().contains("auto_start_monitor=false"));
        if (worker == "running") {
            // The running worker must hold a different map with equal contents, so later changes
            // to the window's map do not reach its thread halfway through. A worker that is not
            // running keeps sharing the window's map.
            QVERIFY(window.backup_worker->config() != window.config);
            QCOMPARE(window.backup_worker->config()->snapshot(), window.config->snapshot());
        } else if (worker == "stopped") {
            QCOMPARE(window.backup_worker->config(), window.config);
        }
    }

    void toggled_check_box_is_not_stored_without_save()
    {
        write_store("");
        MainWindow window;
        window.notify_change_check->setChecked(false);
        window.show();
        window.close();
        // The store began empty, so this text was written by the window. It shows the value in the
        // map, true, and not the cleared box.
        QVERIFY(stored_text().contains("notify_on_change=true"));
    }

    void reset_stops_monitor_and_worker_and_empties_store()
    {
        const QString source = TestEnvironment::current().make_folder("reset_source");
        const QString backup = TestEnvironment::current().make_folder("reset_backup");
        write_store("source_folder=" + source + "\nbackup_folder=" + backup
                    + "\nnotify_on_change=false\nlast_monitored_folder=" + source + "\n");
        MainWindow window;
        // The running state is put together by hand: both threads are started here, then the flag
        // and the look are set to match, since start_monitor is not called.
        window.backup_worker = std::make_unique<BackupWorker>(window.config);
        window.backup_worker->start();
        window.monitor = std::make_unique<FolderMonitor>(source);
        window.monitor->start();
        window.is_monitor_running = true;
        window.set_monitor_look(MonitorLook::RunningStarted);
        // This box now differs from the map, while the change notification was stored as false.
        // Reset has to bring back both kinds of difference.
        window.notify_backup_check->setChecked(false);

        DialogScript::current().expect_message();
        window.reset_settings();

        verify_box("Settings Reset", "All settings have been reset to defaults.", &window);
        QCOMPARE(window.config->snapshot(), default_settings());
        // Reset leaves the store without keys instead of writing the defaults into it; the
        // defaults live in the map until the next save.
        QVERIFY(window.settings->allKeys().isEmpty());
        QVERIFY(window.source_folder_input->text().isEmpty());
        QVERIFY(window.backup_folder_input->text().isEmpty());
        QVERIFY(window.notify_change_check->isChecked());
        QVERIFY(window.notify_backup_check->isChecked());
        QVERIFY(window.auto_start_check->isChecked());
        // The worker must have ended by the time reset_settings returns, so this is checked at
        // once. The monitor may take a little longer, so the next check waits for it.
        QVERIFY(window.backup_worker->isFinished());
        QTRY_VERIFY(window.monitor->isFinished());
        QVERIFY(!window.is_monitor_running);
        verify_look(window, false, get_button_style("primary"));

        // What is stored next is the defaults, not the old folders.
        window.show();
        window.close();
        const QString text = stored_text();
        QVERIFY2(!text.contains(source), qPrintable(text));
        // The store held false for this key before the reset, so true can only come from the
        // defaults.
        QVERIFY2(text.contains("notify_on_change=true"), qPrintable(text));
    }

    // A reset without any monitor made still leaves the stopped look.
    void reset_without_monitor_leaves_stopped_look()
    {
        // The source folder does not exist, so the automatic start makes no monitor, which the
        // test needs and checks before going on.
        write_store("source_folder=" + TestEnvironment::current().root() + "/no/such/source\n");
        MainWindow window;
        QVERIFY(!window.monitor);
        // The running look is forced although nothing runs, so the stopped look found at the end
        // must come from the reset.
        window.set_monitor_look(MonitorLook::RunningStarted);
        DialogScript::current().expect_message();
        window.reset_settings();
        verify_box("Settings Reset", "All settings have been reset to defaults.", &window);
        QVERIFY(!window.is_monitor_running);
        verify_look(window, false, get_button_style("primary"));
    }
};

WC_TEST_MAIN(TestSettingsTab)
#include "test_settings_tab.moc"
