/*
 * Pins the values of the backup limits and checks which file names count as temporary. A table of
 * paths feeds one check that asks both the free function and the worker's static method of the
 * same name, so the two cannot drift apart. The rows show that only the last part of a path is
 * tested, that a pattern has to fit from the name's first character, and that letter case makes no
 * difference.
 */
#include "backup/backup_rules.h"
#include "backup/backup_worker.h"
#include "support/test_environment.h"

class TestBackupRules : public QObject {
    Q_OBJECT

private slots:
    void constants()
    {
        QCOMPARE(MAX_FILE_SIZE, qint64(100) * 1024 * 1024);
        QCOMPARE(MAX_BACKUP_COUNT, 50);
        QCOMPARE(TEMP_FILE_PATTERNS,
                 QStringList({"~.+", ".+\\.tmp$", ".+\\.temp$", "\\._.+", "Thumbs\\.db$", "desktop\\.ini$"}));
    }

    void name_rule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("temporary");
        // One row per pattern that matches, and the near misses that must not.
        QTest::newRow("office lock") << "/src/~$Report.docx" << true;
        QTest::newRow("tilde word") << "~lock" << true;
        QTest::newRow("tilde one") << "~1" << true;
        // The pattern ~.+ asks for at least one character after the tilde, so ~1 matches and a
        // bare ~ does not.
        QTest::newRow("lone tilde") << "/src/~" << false;
        QTest::newRow("tmp") << "/src/a.tmp" << true;
        QTest::newRow("TMP upper") << "A.TMP" << true;
        QTest::newRow("Report.TMP") << "Report.TMP" << true;
        QTest::newRow("temp two dots") << "x.y.temp" << true;
        QTest::newRow("only .tmp") << "/src/.tmp" << false;
        QTest::newRow("only .temp") << ".temp" << false;
        QTest::newRow("tmpl") << "a.tmpl" << false;
        QTest::newRow("tmp inside") << "a.tmp.txt" << false;
        QTest::newRow("underscore tmp") << "a_tmp" << false;
        QTest::newRow("apple double") << "/src/._photo.jpg" << true;
        QTest::newRow("apple double short") << "._x" << true;
        QTest::newRow("dot underscore alone") << "._" << false;
        QTest::newRow("underscore dot") << "_.photo" << false;
        QTest::newRow("Thumbs.db") << "/src/Thumbs.db" << true;
        QTest::newRow("thumbs.DB") << "thumbs.DB" << true;
        QTest::newRow("Thumbs.db.bak") << "Thumbs.db.bak" << false;
        QTest::newRow("oldThumbs.db") << "oldThumbs.db" << false;
        QTest::newRow("MyThumbs.db") << "MyThumbs.db" << false;
        QTest::newRow("desktop.ini") << "desktop.ini" << true;
        QTest::newRow("DESKTOP.INI") << "DESKTOP.INI" << true;
        QTest::newRow("Desktop.INI") << "/a/Desktop.INI" << true;
        QTest::newRow("desktop.ini.old") << "desktop.ini.old" << false;
        // U+017F equals s only under Unicode case folding, so this row fails if names are compared
        // with ASCII case rules.
        QTest::newRow("long s folds to s") << QString::fromUtf8("Thumb\u017f.db") << true;
        QTest::newRow("literal point") << "Thumbsxdb" << false;
        QTest::newRow("folder name does not count") << "/src/~notes/plan.docx" << false;
        // The text after the last separator is empty here, and no pattern fits an empty name.
        QTest::newRow("trailing separator") << "/src/cache.tmp/" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("hidden file") << "/src/.bashrc" << false;
        QTest::newRow("line break is no character") << "~\n" << false;
    }

    void name_rule()
    {
        QFETCH(QString, path);
        QFETCH(bool, temporary);
        QCOMPARE(is_temp_file(path), temporary);
        QCOMPARE(BackupWorker::is_temp_file(path), temporary);
    }
};

WC_TEST_MAIN_CORE(TestBackupRules)
#include "test_backup_rules.moc"
