/*
 * Plays watcher events into a FolderChangeHandler and checks the file_changed signal that comes
 * out. A file event gives exactly one signal with a path and a change type, while a folder event
 * gives none. A move is reported as "modified" at the new path, so the old path does not appear.
 */
#include "backup/folder_change_handler.h"
#include "support/test_environment.h"

#include <QSignalSpy>

class TestFolderChangeHandler : public QObject {
    Q_OBJECT

private slots:
    void events_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("is_directory");
        QTest::addColumn<QStringList>("emitted");
        QTest::newRow("created file") << "created" << false << QStringList{"/w/a.txt", "created"};
        QTest::newRow("modified file") << "modified" << false << QStringList{"/w/a.txt", "modified"};
        QTest::newRow("deleted file") << "deleted" << false << QStringList{"/w/a.txt", "deleted"};
        QTest::newRow("moved file: modified at its destination")
            << "moved" << false << QStringList{"/w/b.txt", "modified"};
        for (const char *operation : {"created", "modified", "deleted", "moved"})
            QTest::addRow("%s folder", operation) << operation << true << QStringList{};
    }

    void events()
    {
        QFETCH(QString, operation);
        QFETCH(bool, is_directory);
        QFETCH(QStringList, emitted);
        FolderChangeHandler handler;
        QSignalSpy spy(&handler, &FolderChangeHandler::file_changed);
        const WatchEvent event{"/w/a.txt", operation == "moved" ? "/w/b.txt" : "", is_directory};
        // The calls go through the base class, as they do from a watcher, which is handed a
        // WatchEventHandler pointer.
        WatchEventHandler &as_handler = handler;
        if (operation == "created")
            as_handler.on_created(event);
        else if (operation == "modified")
            as_handler.on_modified(event);
        else if (operation == "deleted")
            as_handler.on_deleted(event);
        else
            as_handler.on_moved(event);
        // An empty list in the row stands for no signal at all, so the contents are compared only
        // when one is expected.
        QCOMPARE(spy.size(), emitted.isEmpty() ? 0 : 1);
        if (!emitted.isEmpty())
            QCOMPARE(spy.first(), (QVariantList{emitted[0], emitted[1]}));
    }
};

WC_TEST_MAIN_CORE(TestFolderChangeHandler)
#include "test_folder_change_handler.moc"
