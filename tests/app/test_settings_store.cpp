// The settings map and the settings store: conversion of stored values, the
// nesting test, loading and validation at construction, saving.
#include "app/main_window.h"
#include "app/settings.h"
#include "base/settings_map.h"
#include "settings_store_fixture.h"
#include "support/test_environment.h"

#include <QLineEdit>
#include <QSettings>

// Checks how text in the settings store becomes typed values in a window's settings map, and how
// that map is written back. Conversion and the nesting test are plain functions, so table rows
// call them directly. Loading, validation and saving are driven through a real MainWindow: each of
// those tests writes the store first and then constructs the window, because loaded values, input
// fields and any warning are checked as soon as the constructor returns. The store and the dialog
// script are shared state, so a test has to set up both before it makes a window.
class TestSettingsStore : public QObject {
    Q_OBJECT

    static QString general_section(QString text) { return text.remove(QStringLiteral("[General]\n")); }

    // A path under the temporary root, never made.
    static QString scratch_path(const QString &relative)
    {
        // Joined as plain text, so a space, comma or non-ASCII letter in the argument stays
        // exactly as the caller wrote it.
        return TestEnvironment::current().root() + "/absent/" + relative;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so a message
    // recorded by one row is not counted in the next row's box count.
    void init() { DialogScript::current().clear(); }

    // The current value supplies the type to convert to, not a fallback. The rows that expect
    // false pass true as current, so handing back current unchanged would fail them.
    void stored_value_conversion_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<QVariant>("expected");
        const QVariant on = true;
        QTest::newRow("True") << QVariant("True") << on << QVariant(true);
        QTest::newRow("TRUE") << QVariant("TRUE") << on << QVariant(true);
        QTest::newRow("true") << QVariant("true") << QVariant(false) << QVariant(true);
        QTest::newRow("false") << QVariant("false") << on << QVariant(false);
        QTest::newRow("0") << QVariant("0") << on << QVariant(false);
        // QVariant's own toBool would turn "1" and "yes" into true. Here text must spell the word
        // true, in upper or lower case, and other text counts as false.
        QTest::newRow("1 is not true") << QVariant("1") << on << QVariant(false);
        QTest::newRow("yes is not true") << QVariant("yes") << on << QVariant(false);
        QTest::newRow("empty text") << QVariant("") << on << QVariant(false);
        // The text is not trimmed before the comparison, so one leading blank is enough to make it
        // false.
        QTest::newRow(" true with blank") << QVariant(" true") << on << QVariant(false);
        QTest::newRow("real bool false") << QVariant(false) << on << QVariant(false);
        // A real number goes by zero or non-zero, unlike text: the number 2 gives true while the
        // text "1" gives false.
        QTest::newRow("number 2") << QVariant(2) << QVariant(false) << QVariant(true);
        QTest::newRow("number 0") << QVariant(0) << on << QVariant(false);
        // With a text as the current value nothing is converted: upper case and the trailing blank
        // both survive.
        QTest::newRow("folder text unchanged")
            << QVariant("/no/such/Folder ") << QVariant(QString()) << QVariant("/no/such/Folder ");
    }

    void stored_value_conversion()
    {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, current);
        QFETCH(QVariant, expected);
        const QVariant converted = convert_stored_value(stored, current);
        // QVariant compares numeric types by value, so an int 0 left unconverted could equal
        // false. Comparing the type as well catches that.
        QCOMPARE(converted.typeId(), expected.typeId());
        QCOMPARE(converted, expected);
    }

    void nesting_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<bool>("nested");
        // Compared as text only; the folders need not exist.
        const QString data = scratch_path("data");
        QTest::newRow("same") << data + "/src" << data + "/src" << true;
        QTest::newRow("same with trailing slash") << data + "/src/" << data + "/src" << true;
        QTest::newRow("inside") << data + "/src" << data + "/src/backup" << true;
        // The dots and the double slash drop out, leaving data/src/deep/b, which lies below
        // data/src.
        QTest::newRow("inside with . and //") << data + "/src" << data + "/./src//deep/./b" << true;
        QTest::newRow("inside reached by ..") << data + "/src" << data + "/other/../src/b" << true;
        QTest::newRow("source spelled with ..") << data + "/x/../src" << data + "/src/b" << true;
        // The text begins with data/src/ but resolves to data/backup, so a prefix test on the raw
        // spelling would give the wrong answer.
        QTest::newRow("sibling with ..") << data + "/src" << data + "/src/../backup" << false;
        // A match must end at a path separator; otherwise src2 would count as lying inside src.
        QTest::newRow("name prefix is a sibling") << data + "/src" << data + "/src2" << false;
        // The test works in one direction: a source below the backup folder is allowed.
        QTest::newRow("source inside backup") << data + "/src/docs" << data + "/src" << false;
        // A relative path is not resolved against the current directory, so it does not match an
        // absolute one. Two relative paths can still match, as the next row shows.
        QTest::newRow("relative and absolute") << "data/src" << data + "/src/b" << false;
        QTest::newRow("both relative") << "data/src"
                                       << "data/src/b" << true;
        // The root already ends in a slash. Appending another before the prefix test would give
        // "//", which no cleaned path below it starts with.
        QTest::newRow("root source") << "/" << data + "/backup" << true;
        // An empty source means no folder is chosen. Without a rule for it, an empty prefix would
        // match every backup path.
        QTest::newRow("empty source") << ""
                                      << "backup" << false;
        QTest::newRow("case differs") << data + "/Src" << data + "/src/b" << false;
    }

    void nesting()
    {
        QFETCH(QString, source);
        QFETCH(QString, backup);
        QFETCH(bool, nested);
        QCOMPARE(is_backup_inside_source(source, backup), nested);
    }

    // The source and backup columns hold what the window must show after loading, which differs
    // from the stored text in the refused rows.
    void load_and_validate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QList<bool>>("flags");  // notify_on_change, notify_on_backup, auto_start_monitor
        QTest::addColumn<bool>("refused");
        const QList<bool> defaults{true, true, true};
        // Never existing, under the temporary root: an automatic start finds nothing to watch.
        const QString src = scratch_path("data/src");
        const QString backup = scratch_path("data/backup");
        QTest::newRow("empty store") << ""
                                     << ""
                                     << "" << defaults << false;
        QTest::newRow("text booleans true spellings")
            << "notify_on_change=True\nnotify_on_backup=TRUE\nauto_start_monitor=true\n"
            << ""
            << "" << defaults << false;
        // A key stored with an empty value is not a missing key: auto_start_monitor= gives false,
        // while leaving the key out gives the default true.
        QTest::newRow("text booleans that are not true")
            << "notify_on_change=1\nnotify_on_backup=yes\nauto_start_monitor=\n"
            << ""
            << "" << QList<bool>{false, false, false} << false;
        QTest::newRow("missing keys keep defaults") << "backup_folder=" + backup + "\nauto_start_monitor=false\n"
                                                    << "" << backup << QList<bool>{true, true, false} << false;
        QTest::newRow("missing folder kept as stored") << "source_folder=" + src + "\nbackup_folder=" + backup + "\n"
                                                       << src << backup << defaults << false;
        // A refused pair clears both folders but leaves the three flags as they were loaded.
        QTest::newRow("same folder") << "source_folder=" + src + "\nbackup_folder=" + src + "\n"
                                     << ""
                                     << "" << defaults << true;
        QTest::newRow("nested") << "source_folder=" + src + "\nbackup_folder=" + src + "/./b//c\n"
                                << ""
                                << "" << defaults << true;
        // Cleaning serves the comparison only: the accepted path keeps its ".." in the map and in
        // the input field.
        QTest::newRow("sibling with ..") << "source_folder=" + src + "\nbackup_folder=" + src + "/../backup\n"
                                         << src << src + "/../backup" << defaults << false;
    }

    void load_and_validate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, source);
        QFETCH(QString, backup);
        QFETCH(QList<bool>, flags);
        QFETCH(bool, refused);
        // Each row also stores last_monitored_folder, so the refused rows can show that the reset
        // removes the two folder keys and nothing else from that list.
        write_store(stored + "last_monitored_folder=/kept\n");
        // The warning comes up inside the constructor, so it must be expected before the window is
        // made.
        if (refused)
            DialogScript::current().expect_message();

        MainWindow window;
        QCOMPARE(window.config->value(SOURCE_FOLDER_KEY).toString(), source);
        QCOMPARE(window.config->value(BACKUP_FOLDER_KEY).toString(), backup);
        QCOMPARE(window.config->value(NOTIFY_ON_CHANGE_KEY), QVariant(flags.at(0)));
        QCOMPARE(window.config->value(NOTIFY_ON_BACKUP_KEY), QVariant(flags.at(1)));
        QCOMPARE(window.config->value(AUTO_START_MONITOR_KEY), QVariant(flags.at(2)));
        QCOMPARE(window.source_folder_input->text(), source);
        QCOMPARE(window.backup_folder_input->text(), backup);

        const QList<DialogScript::Box> &boxes = DialogScript::current().boxes();
        QCOMPARE(boxes.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(boxes.first().kind, MessageKind::Warning);
            QVERIFY(!boxes.first().had_parent);
            QCOMPARE(boxes.first().title, QString("Invalid Settings"));
            // The nested row gets this same wording, although its two folders differ.
            QCOMPARE(boxes.first().text,
                     QString("Source and backup folders cannot be the same.\nThese settings have been reset."));
            // QSettings may hold changes in memory; sync writes them out before the file's text is
            // read.
            window.settings->sync();
            // Looking for the key with its equals sign proves the key is gone, as a key stored
            // with an empty value would still match.
            QVERIFY(!stored_text().contains("source_folder="));
            QVERIFY(!stored_text().contains("backup_folder="));
            QVERIFY(stored_text().contains("last_monitored_folder=/kept"));
        }
    }

    void save_round_trips_through_texts()
    {
        write_store("");
        // In an INI store an unquoted comma splits a value into a list, so the comma, the blank
        // and the ü test quoting and encoding together.
        const QString odd_folder = scratch_path("a b, c/ü");
        {
            // The block destroys this window before the store is rewritten and loaded by the
            // second one.
            MainWindow window;
            window.config->set_value(SOURCE_FOLDER_KEY, odd_folder);
            window.config->set_value(NOTIFY_ON_BACKUP_KEY, false);
            window.config->set_value(AUTO_START_MONITOR_KEY, false);
            window.save_settings();
            window.settings->sync();
            const QString text = stored_text();
            QVERIFY2(text.contains("notify_on_backup=false"), qPrintable(text));
            QVERIFY2(text.contains("notify_on_change=true"), qPrintable(text));
            // The folder was never set, yet its key is written, so an empty value is saved rather
            // than left out.
            QVERIFY2(text.contains("backup_folder="), qPrintable(text));
        }
        // As a new process reads it: booleans come back as texts.
        write_store(general_section(stored_text()));
        MainWindow window;
        QCOMPARE(window.config->value(SOURCE_FOLDER_KEY).toString(), odd_folder);
        QCOMPARE(window.config->value(BACKUP_FOLDER_KEY).toString(), QString());
        QCOMPARE(window.config->value(NOTIFY_ON_CHANGE_KEY), QVariant(true));
        QCOMPARE(window.config->value(NOTIFY_ON_BACKUP_KEY), QVariant(false));
        QCOMPARE(window.config->value(AUTO_START_MONITOR_KEY), QVariant(false));
    }
};

WC_TEST_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
