/*
 * Checks the tables of translated texts and the functions that fill values into them. A slot
 * ending in _data makes the rows, mostly one per language code, and Qt Test runs the slot of the
 * same name without that ending once for each row. English is the reference that the other tables
 * are compared with for keys, placeholders, line breaks and leading emoji. The current language in
 * Language is shared by the whole process, so the two tests that switch it set it back to EN for
 * whatever runs next.
 */
#include "i18n/translations.h"
#include "support/test_environment.h"

#include <QRegularExpression>

class TestTranslationTables : public QObject {
    Q_OBJECT

private slots:
    void codes_in_table_order()
    {
        // The order is part of the check: CN stands last, outside the alphabetical order of the
        // others. A new language changes this list and also the 22 in
        // language_is_read_whole_across_threads.
        const QStringList expected = {"AR", "CZ", "DE", "DK", "EN", "ES", "FI", "FR", "HR", "IT", "IW",
                                      "JA", "KO", "NL", "NO", "PL", "PT", "RU", "SL", "SV", "TR", "CN"};
        QCOMPARE(MultiLanguage::codes(), expected);
        // Adding or removing a key means changing this count too.
        QCOMPARE(MultiLanguage::keys().size(), 180);
        QCOMPARE(MultiLanguage::keys().first(), QString("language_name"));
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
        QStringList stored = table.keys();
        QStringList expected = MultiLanguage::keys();
        // Both lists are sorted because QCOMPARE of lists minds the order, and here only the keys
        // themselves count. A key that is missing, extra or misspelled in one language fails.
        stored.sort();
        expected.sort();
        QCOMPARE(stored, expected);
        QVERIFY(table.value("language_name").startsWith(code + " - "));
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString &key = it.key();
            const QString &text = it.value();
            const QString &english_text = english.value(key);
            const QByteArray where = (code + ": " + key).toUtf8();
            QVERIFY2(!text.isEmpty(), where);
            // The callers pass the same values whatever the language, so a text with fewer or more
            // holes than the English one would lose a value or show a bare {}.
            QVERIFY2(text.count("{}") == english_text.count("{}"), where);
            // Once each whole {} is taken out, any brace still there is a typing error: "{} of {"
            // leaves " of {" and fails, as would "{0}".
            QString without_holes = text;
            without_holes.remove("{}");
            QVERIFY2(!without_holes.contains('{') && !without_holes.contains('}'), where);
            // An emoji prefix (with its variation selector) stays exactly as in English.
            const QString emoji = english_text.section(' ', 0, 0);
            // Only the first UTF-16 unit is looked at. An emoji beyond U+FFFF begins with a
            // surrogate, 0xD800 or higher, so it passes this limit too, while a text that begins
            // with a Latin letter is skipped.
            if (english_text.at(0).unicode() > 0x2000)
                QVERIFY2(text.startsWith(emoji + ' '), where);
            if (key != "app_info_text")
                QVERIFY2(text.count('\n') == english_text.count('\n'), where);
            // A lone "&" would become a mnemonic in captions; only these two texts are not captions.
            if (key != "title" && key != "app_info_text")
                QVERIFY2(!QString(text).remove("&&").contains('&'), where);
        }
        // The line break count above leaves app_info_text out, because here it has a rule of its
        // own: outside English it must be a single line.
        if (code != "EN")
            QVERIFY(!table.value("app_info_text").contains('\n'));
    }

    // The program finds the path after the first ": " of a "backed up" line.
    void backed_up_text_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString &code : MultiLanguage::codes())
            QTest::newRow(code.toLatin1()) << code;
    }
    void backed_up_text()
    {
        QFETCH(QString, code);
        const QString text = MultiLanguage::text(code, "backed_up");
        // The Chinese text has a full-width colon with no space after it, so the search for ": "
        // cannot work on it. It is compared whole instead, and the checks below are skipped.
        if (code == "CN") {
            QCOMPARE(text, QString::fromUtf8("已备份：{}"));
            return;
        }
        QVERIFY(text.endsWith(": {}"));
        // ": {}" is four characters long, so the first ": " must be the one right before the hole.
        // In "Saved: {}", nine characters long, it is at 5. An earlier ": " in the wording would
        // make the path start too soon; one inside the path does no harm.
        QCOMPARE(text.indexOf(": "), text.size() - 4);
        // French puts a no-break space before the colon, which keeps the colon from wrapping to a
        // line of its own.
        if (code == "FR")
            QVERIFY(text.endsWith(QString(QChar(0x00A0)) + ": {}"));
        QVERIFY(MultiLanguage::text(code, "and_more_files").startsWith("..."));
    }

    // An untranslated copy of English must not pass: these texts differ in every language.
    void translated_texts_differ_from_english_data()
    {
        QTest::addColumn<QString>("code");
        // English is left out, as it would be compared with itself.
        for (const QString &code : MultiLanguage::codes())
            if (code != "EN")
                QTest::newRow(code.toLatin1()) << code;
    }
    void translated_texts_differ_from_english()
    {
        QFETCH(QString, code);
        // A text copied from English has the right holes, line breaks and emoji, so
        // table_integrity would let it through. This sample of keys catches a table left in
        // English.
        const QStringList keys = {"settings_tab",          "restore_tab",          "monitor_tab",
                                  "please_select_folder",  "no_files_need_backup", "select_folder_to_monitor",
                                  "backup_worker_stopped", "comparison_help_text", "changes_in_section"};
        for (const QString &key : keys)
            QVERIFY2(MultiLanguage::text(code, key) != MultiLanguage::text("EN", key), qPrintable(code + ": " + key));
    }

    void right_to_left_languages()
    {
        for (const QString &code : MultiLanguage::codes())
            QCOMPARE(layout_direction_of(code), code == "AR" || code == "IW" ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // Paths, names and times keep their order in a right-to-left text; reasons,
    // counts and log lines are left as they are.
    void paths_and_times_are_isolated_in_right_to_left_texts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("isolated");  // the values the text holds as isolates
        const QString path = "/home/user/notes.txt";
        const QString run = "/backup/20250101_120000";
        QTest::newRow("AR backed up") << "AR"
                                      << "backed_up" << QStringList{path} << QStringList{path};
        QTest::newRow("IW backed up") << "IW"
                                      << "backed_up" << QStringList{path} << QStringList{path};
        QTest::newRow("AR failed to backup, reason plain")
            << "AR"
            << "failed_to_backup" << QStringList{path, "Permission denied"} << QStringList{path};
        QTest::newRow("IW failed to backup, reason plain")
            << "IW"
            << "failed_to_backup" << QStringList{path, "Permission denied"} << QStringList{path};
        QTest::newRow("AR full backup") << "AR"
                                        << "performing_full_backup" << QStringList{run} << QStringList{run};
        QTest::newRow("IW completed with errors, count plain")
            << "IW"
            << "backup_completed_with_errors" << QStringList{"3", run} << QStringList{run};
        QTest::newRow("AR monitor start") << "AR"
                                          << "starting_monitor_for" << QStringList{"/src"} << QStringList{"/src"};
        QTest::newRow("IW detected change")
            << "IW"
            << "emit_Detected_change" << QStringList{"modified", path} << QStringList{path};
        QTest::newRow("AR restored, backup copy")
            << "AR"
            << "file_restored" << QStringList{path + ".bak"} << QStringList{path + ".bak"};
        QTest::newRow("IW notification time")
            << "IW"
            << "file_changed_notification" << QStringList{"2025-01-01 12:00:00"} << QStringList{"2025-01-01 12:00:00"};
        QTest::newRow("AR comparison header")
            << "AR"
            << "comparing" << QStringList{"notes.txt", "20250101 120000", "20250102 120000"}
            << QStringList{"notes.txt", "20250101 120000", "20250102 120000"};
        // The reason holds a path, yet no isolate is expected: what is isolated depends on the key
        // and the place of the value, not on whether the value looks like a path.
        QTest::newRow("AR error reason plain")
            << "AR"
            << "failed_to_restore" << QStringList{"Cannot open /a: x"} << QStringList{};
        QTest::newRow("AR log line plain") << "AR"
                                           << "log_error_getting_mtime" << QStringList{path, "x"} << QStringList{};
        QTest::newRow("DE left to right") << "DE"
                                          << "backed_up" << QStringList{path} << QStringList{};
        QTest::newRow("EN left to right") << "EN"
                                          << "failed_to_backup" << QStringList{path, "x"} << QStringList{};
    }
    void paths_and_times_are_isolated_in_right_to_left_texts()
    {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QStringList, values);
        QFETCH(QStringList, isolated);
        // Kept in a variable because constData() points into it, and both translate calls below
        // use that pointer.
        const QByteArray key_name = key.toLatin1();
        Language.set(code);
        const QString text = translate(key_name.constData(), values);
        // Set back before the first check, since a failed check returns at once and would leave
        // the language switched. It also makes the next line prove that translate_in goes by its
        // code argument and not by the current language.
        Language.set("EN");
        QCOMPARE(translate_in(code, key_name.constData(), values), text);
        // U+2066 opens a left-to-right isolate and U+2069 closes it; both must touch the value.
        for (const QString &value : isolated)
            QVERIFY2(text.contains(QChar(0x2066) + value + QChar(0x2069)), qPrintable(text));
        // With the loop above, equal counts mean that nothing else is isolated. "AR failed to
        // backup" passes two values and expects one isolate, so the reason has to be plain.
        QCOMPARE(text.count(QChar(0x2066)), isolated.size());
        QCOMPARE(text.count(QChar(0x2069)), isolated.size());
        for (const QString &value : values)
            QVERIFY2(text.contains(value), qPrintable(text));
    }

    void an_isolate_is_taken_off_whole_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("isolated path") << QStringLiteral("\u2066/a/b.txt\u2069") << "/a/b.txt";
        QTest::newRow("plain path") << "/a/b.txt"
                                    << "/a/b.txt";
        // An opening mark without its closing one is not an isolate, so the value comes back
        // unchanged.
        QTest::newRow("opened only") << QStringLiteral("\u2066/a") << QStringLiteral("\u2066/a");
        QTest::newRow("empty isolate") << QStringLiteral("\u2066\u2069") << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void an_isolate_is_taken_off_whole()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(without_isolate(value), expected);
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
        // Filling by chained QString::arg calls would take the %2 in the file name for a place
        // marker and put "x" there.
        QTest::newRow("value with %2") << "{} and {}" << QStringList{"file%2.txt", "x"} << "file%2.txt and x";
        // A value already put in is not searched for holes again. Replacing the first {} time
        // after time would put "b" into the first value and give "b: {}".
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
        // The thread only raises a flag, and the check waits until after join(): a failed check
        // returns from the test, and destroying a std::thread that is still joinable ends the
        // program.
        std::thread reader([&] {
            while (!done)
                if (!MultiLanguage::has_code(Language.get()))
                    torn = true;
        });
        // The 22 must not exceed the number of codes, or at() would run past the end. The last
        // round, 19999 % 22 = 1, leaves CZ set, hence the return to EN below.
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
