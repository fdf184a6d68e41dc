#include "file_read_error.h"
#include "test_environment.h"
#include "text_file.h"

#include <QtTest>

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void extensions_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::newRow("several dots") << "/b/report.final.TXT"
                                      << ".TXT";
        QTest::newRow("last one counts") << "archive.tar.gz"
                                         << ".gz";
        QTest::newRow("leading dot only") << "/home/u/.profile"
                                          << "";
        QTest::newRow("leading dots only") << "..txt"
                                           << "";
        QTest::newRow("dot after leading dot") << ".config.json"
                                               << ".json";
        QTest::newRow("ends in a dot") << "name."
                                       << ".";
        QTest::newRow("dot in a folder name") << "/data.d/README"
                                              << "";
        QTest::newRow("backslash separator") << "C:\\dir.x\\notes.Md"
                                             << ".Md";
        QTest::newRow("dots only") << "..."
                                   << "";
    }
    void extensions()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QCOMPARE(file_extension(path), extension);
    }

    void strict_reading()
    {
        const QString folder = TestEnvironment::current().make_folder("text");
        QFile file(folder + "/mixed.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "\xEF\xBB\xBF"
            "a\r\nb\rc\n\r\n");
        file.close();
        QCOMPARE(read_utf8_text_file(file.fileName()), QString(QChar(0xFEFF)) + "a\nb\nc\n\n");

        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ok \xED\xA0\x80 surrogate");  // an encoded surrogate is not UTF-8
        file.close();
        QVERIFY_THROWS_EXCEPTION(InvalidUtf8Error, read_utf8_text_file(file.fileName()));

        try {
            read_utf8_text_file(folder);
            QFAIL("a folder was read");
        } catch (const FileReadError &failure) {
            QCOMPARE(failure.description(), "Not a regular file: " + folder);
        }
    }
};

WC_TEST_MAIN_CORE(TestTextFile)
#include "test_text_file.moc"
