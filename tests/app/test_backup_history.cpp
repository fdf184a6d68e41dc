// The Backup page's history list: one row per sub-folder of the backup folder,
// newest first, and the error line when the folder cannot be listed.
#include "app/main_window.h"
#include "settings_store_fixture.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "window_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTextEdit>

class TestBackupHistory : public QObject {
    Q_OBJECT

private slots:
    void init() { DialogScript::current().clear(); }

    void rows_newest_first_with_display_text()
    {
        const QString backup = TestEnvironment::current().make_folder("history_backup");
        for (const char *name : {"20250723_141502", "20250724_090000", "20241231_235959", "old-copy_2", "empty",
                                 "\xF0\x9F\x93\x81 emoji", "\xEF\xBC\xA1 fullwidth"})
            QDir().mkpath(backup + "/" + QString::fromUtf8(name));
        write_file(backup + "/20991231_000000", QByteArray());  // a file, not listed
        write_file(backup + "/20250723_141502/copy.txt", QByteArray());
        const QString elsewhere = TestEnvironment::current().make_folder("history_elsewhere");
        QVERIFY(QFile::link(elsewhere, backup + "/linked_folder"));
        QVERIFY(QFile::link(backup + "/missing", backup + "/broken_link"));

        write_store("backup_folder=" + backup + "\n");
        MainWindow window;
        // Descending by code point: U+1F4C1 after U+FF21, which UTF-16 order would swap.
        const QStringList expected{QString::fromUtf8("\xF0\x9F\x93\x81 emoji"),
                                   QString::fromUtf8("\xEF\xBC\xA1 fullwidth"),
                                   "old/copy 2",
                                   "linked folder",
                                   "empty",
                                   "20250724 090000",
                                   "20250723 141502",
                                   "20241231 235959"};
        QCOMPARE(list_rows(window.backup_history_list), expected);
        QVERIFY(window.status_bar->toPlainText().isEmpty());

        // Each refresh rebuilds from the disk.
        QDir().mkpath(backup + "/20260101_000000");
        QDir(backup + "/empty").removeRecursively();
        window.update_backup_history();
        QCOMPARE(window.backup_history_list->count(), expected.size());
        QCOMPARE(window.backup_history_list->item(4)->text(), QString("20260101 000000"));
        QVERIFY(!list_rows(window.backup_history_list).contains("empty"));
    }

    void no_or_missing_folder_gives_empty_list_without_message_data()
    {
        QTest::addColumn<QString>("backup");
        QTest::newRow("not set") << QString();
        QTest::newRow("missing") << QString("/no/such/backup/folder");
    }

    void no_or_missing_folder_gives_empty_list_without_message()
    {
        QFETCH(QString, backup);
        write_store("backup_folder=" + backup + "\n");
        MainWindow window;
        QCOMPARE(window.backup_history_list->count(), 0);
        window.update_backup_history();
        QCOMPARE(window.backup_history_list->count(), 0);
        QVERIFY(window.status_bar->toPlainText().isEmpty());
    }

    void unlistable_folder_writes_error_line_each_refresh()
    {
        // A regular file where the backup folder should be cannot be listed, also for root.
        const QString backup = TestEnvironment::current().root() + "/history_plain_file";
        write_file(backup, QByteArray());
        write_store("backup_folder=" + backup + "\n");
        MainWindow window;
        // The status log exists before the page, so the fill made while building reports too.
        const QString line = window.status_bar->toPlainText();
        QVERIFY2(line.startsWith("Error updating backup history: "), qPrintable(line));
        QVERIFY2(line.contains(backup), qPrintable(line));
        QCOMPARE(window.backup_history_list->count(), 0);

        window.update_backup_history();
        QCOMPARE(window.status_bar->toPlainText().split('\n').size(), 2);
    }
};

WC_TEST_MAIN(TestBackupHistory)
#include "test_backup_history.moc"
