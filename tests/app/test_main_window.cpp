// The main window's frame: construction, close, the Monitor page's two looks,
// the style sheets and the status log.
#include "app/main_window.h"
#include "app/styles.h"
#include "backup/backup_worker.h"
#include "backup/folder_monitor.h"
#include "base/settings_map.h"
#include "settings_store_fixture.h"
#include "support/test_environment.h"
#include "window_test_helpers.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

// A Qt message handler is a plain function pointer with no context argument, so what it collects
// has to live at file scope. The test that uses the list clears it first.
QStringList sheet_warnings;

// While installed, this replaces the default handler, so messages that don't match are dropped
// rather than printed. Debug messages are ignored, and matching without regard to case catches
// both "style" and "Stylesheet".
void collect_sheet_warnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && message.contains("style", Qt::CaseInsensitive))
        sheet_warnings << message;
}

}  // namespace

// The window reads its settings while it is constructed, so a test that needs a window calls
// write_store first. Changes made afterwards go through window.config.
class TestMainWindow : public QObject {
    Q_OBJECT

    QString folders_lines(const QString &source, const QString &backup, const QString &extra = {})
    {
        // The extra text is appended as it stands, so the caller ends each of its lines with a
        // newline. With "/data/src", "/data/backup" and no extra, the result is
        // "source_folder=/data/src\nbackup_folder=/data/backup\n".
        return "source_folder=" + source + "\nbackup_folder=" + backup + "\n" + extra;
    }

private slots:
    // Qt Test runs this before every test function and every data row, so no row inherits dialog
    // state from the one before.
    void init() { DialogScript::current().clear(); }

    void construction_with_empty_store()
    {
        write_store("");
        MainWindow window;
        QCOMPARE(window.windowTitle(), QString("Wendlecove - Folder Monitor & Backup Tool"));
        // The test screen is smaller than the usual size: the window is fitted onto it.
        const QRect available = window.screen()->availableGeometry();
        QVERIFY(available.contains(window.geometry()));
        // boundedTo takes the smaller value of each dimension separately: an available area of
        // 800x900 would give 800x700.
        QCOMPARE(window.geometry().size(), QSize(1000, 700).boundedTo(available.size()));
        QVERIFY(!window.folder_changed);
        QVERIFY(!window.is_monitor_running);
        QVERIFY(!window.monitor);
        QVERIFY(!window.backup_worker);
        QVERIFY(window.update_backup_history_timer->isActive());
        QCOMPARE(window.update_backup_history_timer->interval(), 5000);
        QVERIFY(!window.update_backup_history_timer->isSingleShot());

        QCOMPARE(window.tab_widget->count(), 4);
        const QStringList titles{"Monitor", "Backup", "Restore", "Settings"};
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(window.tab_widget->tabText(i), titles.at(i));
        QCOMPARE(window.tab_widget->widget(0), window.monitor_tab);
        QCOMPARE(window.tab_widget->widget(1), window.backup_tab);
        QCOMPARE(window.tab_widget->widget(2), window.restore_tab);
        QCOMPARE(window.tab_widget->widget(3), window.settings_tab);

        QVERIFY(window.status_bar->isReadOnly());
        QCOMPARE(window.status_bar->maximumHeight(), 120);
        QVERIFY(window.status_bar->toPlainText().isEmpty());
        QVERIFY(window.progress_bar->isHidden());
        // findChildren searches the whole subtree, so equality with a one-item list also shows
        // that the bar holds no other label. statusBar() is the main window's own bar, while the
        // status_bar field is the text log.
        QCOMPARE(window.statusBar()->findChildren<QLabel *>(), QList<QLabel *>{window.monitor_status});
        QCOMPARE(window.file_list->count(), 0);
        QCOMPARE(window.backup_history_list->count(), 0);
        verify_look(window, false, get_button_style("primary"));
        // The page sheet sits on the central widget, so message boxes keep the application's look.
        QVERIFY(window.styleSheet().isEmpty());
        QCOMPARE(window.centralWidget()->styleSheet(), PAGE_STYLE);
    }

    // Each row adds store lines and the state the constructor must derive from them.
    // folder_changed is false only when last_monitored_folder equals source_folder; the running
    // look depends on auto_start_monitor, which counts as on when the key is absent.
    void construction_with_stored_folders_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("folder_changed");
        QTest::addColumn<bool>("running_look");
        // "SRC" stands for the existing source folder, which the automatic start watches.
        QTest::newRow("no last folder") << QString() << true << true;
        QTest::newRow("last folder differs") << QString("last_monitored_folder=/data/old\n") << true << true;
        QTest::newRow("last folder same") << QString("last_monitored_folder=SRC\n") << false << true;
        QTest::newRow("automatic start off")
            << QString("last_monitored_folder=SRC\nauto_start_monitor=false\n") << false << false;
    }

    void construction_with_stored_folders()
    {
        QFETCH(QString, extra);
        QFETCH(bool, folder_changed);
        QFETCH(bool, running_look);
        const QString source = TestEnvironment::current().make_folder("stored_source");
        // This path is not created here, yet the window must keep its text and, with automatic
        // start on, still take the running look.
        const QString backup = TestEnvironment::current().root() + "/no_such_backup";
        // replace edits the fetched local copy in place, and rows without "SRC" pass through
        // unchanged.
        write_store(folders_lines(source, backup, extra.replace("SRC", source)));
        MainWindow window;
        QCOMPARE(window.source_folder_input->text(), source);
        QCOMPARE(window.backup_folder_input->text(), backup);
        QCOMPARE(window.folder_changed, folder_changed);
        QCOMPARE(window.is_monitor_running, running_look);
        // An automatic start uses the gradient sheet, not the light green one of RunningStarted.
        verify_look(window, running_look, running_look ? GRADIENT_RUNNING_BUTTON_STYLE : get_button_style("primary"));
    }

    // Both running looks keep the stopped button's size and padding; Start Monitor's
    // look still paints the button light green.
    void running_start_button_keeps_its_shape()
    {
        write_store("");
        MainWindow window;
        QPushButton *button = window.start_monitor_btn;
        // Measured before any running sheet is applied, as the reference for both.
        const QSize stopped = button->sizeHint();
        // The order matters: light green comes last, so it is the sheet still in force when the
        // button is painted below.
        for (const QString &sheet : {GRADIENT_RUNNING_BUTTON_STYLE, LIGHT_GREEN_RUNNING_BUTTON_STYLE}) {
            button->setStyleSheet(sheet);
            QCOMPARE(button->sizeHint(), stopped);
        }
        // The window is never shown, so the button gets its size here before it is grabbed.
        button->resize(stopped);
        const QImage painted = button->grab().toImage();
        // The sample lies near the left edge at half height, clear of the centred text. A wider
        // border or a longer label could put another colour there.
        QCOMPARE(painted.pixelColor(8, painted.height() / 2), QColor("#90EE90"));
    }

    void looks_switch_and_retext_keeps_them()
    {
        write_store("");
        MainWindow window;
        window.set_monitor_look(MonitorLook::RunningStarted);
        verify_look(window, true, LIGHT_GREEN_RUNNING_BUTTON_STYLE);

        // Re-texting follows is_monitor_running and leaves sheets and enabled states alone.
        window.is_monitor_running = true;
        window.update_monitor_tab_text();
        window.update_backup_tab_text();
        window.update_status_bar_text();
        verify_look(window, true, LIGHT_GREEN_RUNNING_BUTTON_STYLE);

        window.set_monitor_look(MonitorLook::Stopped);
        // The look and the flag are set separately. The flag must be false before the texts are
        // refreshed, or they would be written for a running monitor.
        window.is_monitor_running = false;
        window.update_monitor_tab_text();
        window.update_status_bar_text();
        verify_look(window, false, get_button_style("primary"));

        window.set_monitor_look(MonitorLook::RunningAutoStarted);
        verify_look(window, true, GRADIENT_RUNNING_BUTTON_STYLE);
    }

    // Kinds are matched exactly, including case, and an unknown or empty kind yields an empty
    // sheet rather than a fallback to primary.
    void button_style_kinds()
    {
        QCOMPARE(get_button_style(), get_button_style("primary"));
        QVERIFY(get_button_style("primary").contains("#00C851"));
        QVERIFY(get_button_style("secondary").contains("2px solid #00C851"));
        QVERIFY(get_button_style("danger").contains("#dc3545"));
        QVERIFY(!get_button_style("danger").contains(":disabled"));
        QVERIFY(get_button_style("Primary").isEmpty());
        QVERIFY(get_button_style("").isEmpty());
    }

    void style_sheets_parse_while_shown()
    {
        write_store(folders_lines("/data/src", "/data/backup"));
        sheet_warnings.clear();
        // Qt reports a sheet it cannot parse only through the message handler, so this one must be
        // in place before the window exists. The inner block destroys the window before the old
        // handler returns, so messages from its teardown are collected too.
        const QtMessageHandler previous = qInstallMessageHandler(collect_sheet_warnings);
        {
            MainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            for (MonitorLook look :
                 {MonitorLook::Stopped, MonitorLook::RunningStarted, MonitorLook::RunningAutoStarted})
                window.set_monitor_look(look);
            // The bar starts hidden; a partial value makes both its filled and its empty part get
            // painted.
            window.progress_bar->show();
            window.progress_bar->setValue(40);
            for (int i = 0; i < window.tab_widget->count(); ++i) {
                // Only the current page is visible, so each tab is brought to the front before it
                // is grabbed.
                window.tab_widget->setCurrentIndex(i);
                window.tab_widget->currentWidget()->grab();
            }
            window.grab();
            window.close();
        }
        qInstallMessageHandler(previous);
        QVERIFY2(sheet_warnings.isEmpty(), qPrintable(sheet_warnings.join('\n')));
    }

    // Each line would change if the log read it as HTML: "a&lt;b" would come out as "a<b", and the
    // tags would vanish from the plain text.
    void status_line_is_plain_text_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("bold markup") << "Backed up: /src/<b>x</b>.txt";
        QTest::newRow("entity") << "a&lt;b";
        QTest::newRow("whole html") << "<html><body><h1>t</h1></body></html>";
    }

    void status_line_is_plain_text()
    {
        QFETCH(QString, line);
        write_store("");
        MainWindow window;
        window.append_status("first line");
        // The format at the log's own cursor does not carry over into the new line.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        window.status_bar->setCurrentCharFormat(bold);
        window.append_status(line);
        QCOMPARE(window.status_bar->toPlainText(), "first line\n" + line);
        // One block per appended line: markup must not add blocks of its own.
        QCOMPARE(window.status_bar->document()->blockCount(), 2);
        QVERIFY(!window.status_bar->document()->lastBlock().charFormat().font().bold());
    }

    void close_stores_last_folder_and_settings()
    {
        write_store(folders_lines("/data/src", "/data/backup", "last_monitored_folder=/data/old\n"));
        MainWindow window;
        // The source changes only in the config after construction, so the close must take the
        // last folder from there, neither from the stored "/data/old" nor from the "/data/src"
        // read at the start.
        window.config->set_value(SOURCE_FOLDER_KEY, "/data/new");
        window.config->set_value(NOTIFY_ON_CHANGE_KEY, false);
        window.show();
        QVERIFY(window.close());
        QVERIFY(!window.update_backup_history_timer->isActive());
        // Read while the window still exists, so the close itself must have written the store, not
        // the destructor.
        const QString text = stored_text();
        QVERIFY2(text.contains("last_monitored_folder=/data/new"), qPrintable(text));
        QVERIFY2(text.contains("source_folder=/data/new"), qPrintable(text));
        QVERIFY2(text.contains("notify_on_change=false"), qPrintable(text));
    }

    // With no source folder set, closing must not overwrite the remembered folder with an empty
    // value.
    void close_without_source_keeps_last_folder()
    {
        write_store("last_monitored_folder=/data/old\n");
        MainWindow window;
        window.show();
        QVERIFY(window.close());
        const QString text = stored_text();
        QVERIFY2(text.contains("last_monitored_folder=/data/old"), qPrintable(text));
        // The key was not in the store written above, so closing also writes out settings that
        // still have their default.
        QVERIFY2(text.contains("auto_start_monitor=true"), qPrintable(text));
    }

    void close_stops_threads_and_ends_event_loop_with_0()
    {
        const QString source = TestEnvironment::current().make_folder("close_source");
        const QString backup = TestEnvironment::current().make_folder("close_backup");
        write_store(folders_lines(source, backup));
        auto window = std::make_unique<MainWindow>();
        window->backup_worker = std::make_unique<BackupWorker>(window->config);
        window->monitor = std::make_unique<FolderMonitor>(source);
        window->backup_worker->start();
        window->monitor->start();
        window->is_monitor_running = true;
        window->show();
        // The zero timer fires once exec() is running. A close before that could not end a loop
        // that had not started.
        QTimer::singleShot(0, window.get(), &QWidget::close);
        QCOMPARE(QApplication::exec(), 0);
        // The close only asks both threads to stop; they may end just after the loop.
        QTRY_VERIFY(window->backup_worker->isFinished());
        QTRY_VERIFY(window->monitor->isFinished());
        QVERIFY(!window->is_monitor_running);
        window.reset();  // a running thread destroyed here would abort the process
    }

    // The window is neither shown nor closed, so the destructor alone must stop both threads.
    // There is no check at the end because Qt aborts the process when a running QThread is
    // destroyed.
    void destroying_unclosed_window_stops_threads()
    {
        write_store("");
        auto window = std::make_unique<MainWindow>();
        window->backup_worker = std::make_unique<BackupWorker>(window->config);
        window->backup_worker->start();
        window->monitor = std::make_unique<FolderMonitor>(TestEnvironment::current().make_folder("unclosed"));
        window->monitor->start();
        window.reset();
    }

    void stop_monitor_shows_stopped_look_only_for_running_monitor()
    {
        const QString source = TestEnvironment::current().make_folder("stop_source");
        // With automatic start off, the constructor leaves monitor empty, which the first
        // stop_monitor call below relies on.
        write_store(folders_lines(source, "", "auto_start_monitor=false\n"));
        MainWindow window;
        // Set by hand so that an unwanted switch to the stopped look would show.
        window.set_monitor_look(MonitorLook::RunningAutoStarted);
        window.stop_monitor();  // no monitor: nothing changes
        verify_look(window, true, GRADIENT_RUNNING_BUTTON_STYLE);

        window.monitor = std::make_unique<FolderMonitor>(source);
        window.monitor->start();
        window.is_monitor_running = true;
        // Wait for the thread to be running, so that the stop meets a live monitor.
        QTRY_VERIFY(window.monitor->isRunning());
        window.stop_monitor();
        // The flag and the look change before stop_monitor returns, whether or not the thread has
        // ended yet.
        QVERIFY(!window.is_monitor_running);
        verify_look(window, false, get_button_style("primary"));
        // wait returns false if the thread is still running after 10 seconds; success means it has
        // ended before the window is destroyed.
        QVERIFY(window.monitor->wait(10000));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in a .cpp file; without it
// the class's meta-object code would be missing at link time.
WC_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
