/*
 * Checks how a file's extension is found and how text files are read under strict UTF-8 rules.
 * Reading exists in two forms, one giving a string and one giving bytes, and both must refuse the
 * same input and turn CRLF and lone CR into a line feed. Each reading case writes exact bytes to a
 * test folder and closes the file before reading it back by path.
 */
#include "history/file_read_error.h"
#include "history/text_file.h"
#include "support/test_environment.h"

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
        // All leading dots belong to the name, so an extension needs a dot after some other
        // character.
        QTest::newRow("leading dots only") << "..txt"
                                           << "";
        QTest::newRow("dot after leading dot") << ".config.json"
                                               << ".json";
        // A closing dot counts as an extension of its own, which differs from having none.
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
        // The literal is split because a hex escape takes in every hex digit that follows: written
        // in one piece, the "a" would become part of \xBF.
        file.write("\xEF\xBB\xBF"
                   "a\r\nb\rc\n\r\n");
        file.close();
        // The byte order mark stays as U+FEFF. Of the line ends, CRLF, CR, LF and CRLF each become
        // one line feed, so the last two leave an empty line.
        QCOMPARE(read_utf8_text_file(file.fileName()), QString(QChar(0xFEFF)) + "a\nb\nc\n\n");

        // Opening for writing alone empties the file, so nothing of the first text remains.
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

    // The bytes are checked without being decoded: every kind of bad sequence
    // must still be refused, and the line ends mended in the bytes.
    void reads_checked_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Since empty means refused, a file whose correct text is empty cannot be a row here.
        QTest::addColumn<QByteArray>("text");  // empty: refused
        // The first CR stands alone and the second belongs to the CRLF, so "\r\r\n" gives two line
        // feeds, not one or three.
        QTest::newRow("line ends") << QByteArray("a\r\r\nb\r") << QByteArray("a\n\nb\n");
        QTest::newRow("cr at the very start") << QByteArray("\r\nx") << QByteArray("\nx");
        // U+0085 is a line break in Unicode terms but must pass unchanged; only CR and CRLF are
        // rewritten.
        QTest::newRow("beyond the BMP and U+0085")
            << QByteArray("\xF0\x9F\x98\x80\xC2\x85") << QByteArray("\xF0\x9F\x98\x80\xC2\x85");
        // C0 8A would decode to U+000A, a line feed spelled in two bytes; the next row spells it
        // in three.
        QTest::newRow("overlong") << QByteArray("a\xC0\x8A") << QByteArray();
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\x8A") << QByteArray();
        QTest::newRow("surrogate") << QByteArray("\xED\xB0\x80") << QByteArray();
        // F4 90 80 80 works out to U+110000, one past the last code point.
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QByteArray();
        QTest::newRow("cut off at the end") << QByteArray("a\xE2\x80") << QByteArray();
        QTest::newRow("stray continuation") << QByteArray("\x85\n") << QByteArray();
        QTest::newRow("never in UTF-8") << QByteArray("\xFF") << QByteArray();
    }
    void reads_checked_bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        const QString path = TestEnvironment::current().make_folder("bytes") + "/file.txt";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (text.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(InvalidUtf8Error, read_utf8_text_bytes(path));
            QVERIFY_THROWS_EXCEPTION(InvalidUtf8Error, read_utf8_text_file(path));
        } else {
            QCOMPARE(read_utf8_text_bytes(path), text);
            // Ties the two readers together: the string must equal the decoded form of the
            // expected bytes.
            QCOMPARE(read_utf8_text_file(path), QString::fromUtf8(text));
        }
    }
};

WC_TEST_MAIN_CORE(TestTextFile)
#include "test_text_file.moc"
