#include "test_environment.h"
#include "translations.h"

#include <QRegularExpression>

class TestTranslationTables : public QObject {
    Q_OBJECT

private slots:
    void codes_in_table_order()
    {
        const QStringList expected = {"AR", "CZ", "DE", "DK", "EN", "ES", "FI", "FR", "HR", "IT", "IW",
                                      "JA", "KO", "NL", "NO", "PL", "PT", "RU", "SL", "SV", "TR", "CN"};
        QCOMPARE(MultiLanguage::codes(), expected);
        QCOMPARE(MultiLanguage::keys().size(), 179);
        QCOMPARE(MultiLanguage::keys().first(), QString("language_name"));
    }

    void english_holds_exactly_the_keys()
    {
        const auto &english = MultiLanguage::table("EN");
        QStringList stored = english.keys();
        QStringList expected = MultiLanguage::keys();
        stored.sort();
        expected.sort();
        QCOMPARE(stored, expected);
    }

    void table_integrity_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString &code : MultiLanguage::codes())
            QTest::newRow(code.toLatin1()) << code;
    }
    void table_integrity()
    {
        QFETCH(QString, code);
        const auto &english = MultiLanguage::table("EN");
        const auto &table = MultiLanguage::table(code);
        QVERIFY(!table.isEmpty());
        QVERIFY(table.value("language_name").startsWith(code + " - "));
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString &key = it.key();
            const QString &text = it.value();
            QVERIFY2(english.contains(key), qPrintable(code + ": unknown key " + key));
            QVERIFY2(!text.isEmpty(), qPrintable(code + ": empty " + key));
            QCOMPARE(text.count("{}"), english.value(key).count("{}"));
            QString without_holes = text;
            without_holes.remove("{}");
            QVERIFY2(!without_holes.contains('{') && !without_holes.contains('}'),
                     qPrintable(code + ": stray brace in " + key));
        }
    }

    void filled_text_leaves_no_placeholder()
    {
        for (const QString &code : MultiLanguage::codes()) {
            const QString filled = fill_placeholders(MultiLanguage::text(code, "failed_to_backup"), {"a", "b"});
            QVERIFY2(!filled.contains("{}"), qPrintable(code));
        }
    }

    void fill_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two") << "Failed to backup {}, {}" << QStringList{"/a", "err"} << "Failed to backup /a, err";
        QTest::newRow("value with %2") << "{} and {}" << QStringList{"file%2.txt", "x"} << "file%2.txt and x";
        QTest::newRow("value with {}") << "{}: {}" << QStringList{"{}", "b"} << "{}: b";
        QTest::newRow("none") << "No files need backup" << QStringList{} << "No files need backup";
        QTest::newRow("number") << "with {} errors" << QStringList{QString::number(3)} << "with 3 errors";
    }
    void fill()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        QCOMPARE(fill_placeholders(pattern, values), expected);
    }

    void language_is_read_whole_across_threads()
    {
        std::atomic<bool> done{false};
        std::atomic<bool> torn{false};
        std::thread reader([&] {
            while (!done)
                if (!MultiLanguage::has_code(Language.get()))
                    torn = true;
        });
        for (int i = 0; i < 20000; ++i)
            Language.set(MultiLanguage::codes().at(i % 22));
        done = true;
        reader.join();
        QVERIFY(!torn);
        Language.set("EN");
    }
};

WC_TEST_MAIN_CORE(TestTranslationTables)
#include "test_translation_tables.moc"
