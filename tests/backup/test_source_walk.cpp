// The names-only walk that counts a large source tree: the same files in the same
// order as the full walk, without links to folders, and an end on request.
#include "backup_fixture.h"
#include "base/source_walk.h"

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestSourceWalk : public QObject {
    Q_OBJECT

    QString root;

    // folder/name of every entry the full walk visits, except those it found to be a folder.
    QStringList full_walk() const
    {
        QStringList met;
        walk_source_files(root, QString(), [&](const QString &folder, const QString &name, const FileStatus &) {
            met << folder + "/" + name;
        });
        return met;
    }

private slots:
    void initTestCase()
    {
        root = TestEnvironment::current().make_folder("names_walk");
        for (const char *path : {"a.txt", "b.txt", "sub/c.txt", "sub/inner/d.txt", "sub/inner/deeper/e.txt",
                                 "sub2/f.txt", ".hidden", "~$lock.docx"})
            fixture::write_file(root + "/" + path);
        QDir().mkpath(root + "/empty");
        // A link to a folder is neither entered nor met; a broken link and a FIFO are met.
        QVERIFY(::symlink(QFile::encodeName(root + "/sub").constData(),
                          QFile::encodeName(root + "/link_to_sub").constData())
                == 0);
        QVERIFY(::symlink("gone", QFile::encodeName(root + "/broken").constData()) == 0);
        QVERIFY(::symlink(QFile::encodeName(root + "/a.txt").constData(),
                          QFile::encodeName(root + "/sub2/link_to_a").constData())
                == 0);
        QVERIFY(::mkfifo(QFile::encodeName(root + "/sub2/fifo").constData(), 0600) == 0);
    }

    void names_walk_meets_what_the_full_walk_meets()
    {
        QStringList met;
        walk_source_names(root, [&](const QString &folder, const QString &name) {
            met << folder + "/" + name;
            return true;
        });
        QCOMPARE(met, full_walk());
        QCOMPARE(met.size(), 11);
        QVERIFY(met.filter("link_to_sub").isEmpty());
    }

    void visit_returning_false_ends_the_walk()
    {
        QStringList met;
        walk_source_names(root, [&](const QString &folder, const QString &name) {
            met << folder + "/" + name;
            return met.size() < 5;
        });
        QCOMPARE(met, full_walk().mid(0, 5));
    }

    void missing_or_file_source_meets_nothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << QString("/no/such/folder");
        QTest::newRow("a file") << QString("a.txt");
    }

    void missing_or_file_source_meets_nothing()
    {
        QFETCH(QString, source);
        if (source == "a.txt")
            source = root + "/a.txt";
        int met = 0;
        walk_source_names(source, [&](const QString &, const QString &) { return ++met > 0; });
        QCOMPARE(met, 0);
    }
};

WC_TEST_MAIN_CORE(TestSourceWalk)
#include "test_source_walk.moc"
