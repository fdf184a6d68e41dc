/*
 * Checks how the language code is loaded from and saved to Language.txt in the program folder,
 * using the real file. Loading returns a code and makes it current in the shared Language object;
 * saving writes the file and leaves Language alone. Errors are told apart from an ordinary
 * fallback to EN by counting log lines before and after the call, which needs the logging set up
 * in initTestCase(). init() also runs before each data row and starts it without a file and with
 * EN.
 */
#include "base/logging.h"
#include "i18n/language_file.h"
#include "i18n/translations.h"
#include "support/test_environment.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

class TestLanguageFile : public QObject {
    Q_OBJECT

    QString path() const { return TestEnvironment::current().program_dir() + "/Language.txt"; }

    // Some cases put a folder at this path, which QFile::remove() does not delete;
    // removeRecursively() takes care of that and does no harm when nothing is there.
    void remove_language_file()
    {
        QFile::remove(path());
        QDir(path()).removeRecursively();
    }

private slots:
    void initTestCase() { setup_logging(); }
    void init()
    {
        remove_language_file();
        Language.set("EN");
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("logs_error");
        QTest::newRow("code") << QByteArray("DE") << "DE" << false;
        QTest::newRow("code and line break") << QByteArray("DE\n") << "DE" << false;
        QTest::newRow("blanks around") << QByteArray("  FR \r\n") << "FR" << false;
        QTest::newRow("unicode space") << QByteArray("\xe3\x80\x80JA\x1c") << "JA" << false;
        QTest::newRow("last code") << QByteArray("CN") << "CN" << false;
        QTest::newRow("lower case") << QByteArray("de") << "EN" << false;
        QTest::newRow("unknown") << QByteArray("XX") << "EN" << false;
        QTest::newRow("region") << QByteArray("EN-US") << "EN" << false;
        QTest::newRow("empty") << QByteArray("") << "EN" << false;
        // A byte order mark is valid UTF-8, so nothing is logged, but the text is then no known
        // code. The literal is split because "\xbf" followed by "DE" would be read as one longer
        // hex escape.
        QTest::newRow("bom before code") << QByteArray("\xef\xbb\xbf"
                                                       "DE")
                                         << "EN" << false;
        QTest::newRow("invalid utf-8") << QByteArray("D\xff") << "EN" << true;
        // 0xc3 opens a two-byte character whose second byte is missing: the whole content is
        // refused, the readable "DE" included.
        QTest::newRow("cut multi-byte") << QByteArray("DE\xc3") << "EN" << true;
    }
    void load()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QFETCH(bool, logs_error);
        // No row expects IT, so a load that leaves Language as it was fails the check below.
        Language.set("IT");
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const int lines_before = log_lines().size();

        QCOMPARE(load_language_setting(), expected);
        QCOMPARE(Language.get(), expected);
        const QStringList added = log_lines().mid(lines_before);
        QCOMPARE(added.size(), logs_error ? 1 : 0);
        if (logs_error)
            QVERIFY(added.first().contains(" - ERROR - Error loading language setting: "));
    }

    void missing_file_is_english_and_creates_nothing()
    {
        Language.set("DE");
        QCOMPARE(load_language_setting(), QString("EN"));
        QVERIFY(!QFile::exists(path()));
    }

    void folder_in_place_of_file_logs_one_error()
    {
        // Unlike a missing file, a folder here counts as an error and is logged.
        QVERIFY(QDir().mkpath(path()));
        const int lines_before = log_lines().size();
        QCOMPARE(load_language_setting(), QString("EN"));
        const QStringList added = log_lines().mid(lines_before);
        QCOMPARE(added.size(), 1);
        QVERIFY(added.first().contains("Error loading language setting: "));
    }

    void save_writes_exactly_the_code()
    {
        QVERIFY(save_language_setting("DE"));
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("DE"));
        QCOMPARE(Language.get(), QString("EN"));
        QCOMPARE(load_language_setting(), QString("DE"));
    }

    // Root may write anywhere, so the save runs with the effective user "nobody", who may
    // write the file but not create the temporary file beside it.
    void save_where_only_the_file_is_writable()
    {
        if (geteuid() != 0)
            QSKIP("needs root to take the effective user nobody");
        const QString program = TestEnvironment::current().program_dir();
        const QString root = TestEnvironment::current().root();
        // The group too: the effective group stays root's.
        const auto traversable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                 | QFileDevice::ExeOther;
        const QFileDevice::Permissions root_permissions = QFile::permissions(root);
        QVERIFY(QFile::setPermissions(root, traversable));
        QVERIFY(QFile::setPermissions(program, traversable));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("FR");
        file.close();
        // nobody keeps root's effective group, and for a file of that group the system looks at
        // the group bits, not those for others, so both sets allow writing.
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
        QCOMPARE(seteuid(65534), 0);
        // Kept in a variable and verified only after the user and the permissions are restored: a
        // failing QVERIFY returns at once and would leave the later cases running as nobody.
        const bool saved = save_language_setting("DE");
        QCOMPARE(seteuid(0), 0);
        QFile::setPermissions(root, root_permissions);
        QVERIFY(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("DE"));
        QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden), QStringList{"Language.txt"});
    }

    void save_that_fails_returns_false_and_keeps_language()
    {
        QVERIFY(QDir().mkpath(path()));
        // FI is neither the EN of init() nor the DE being saved, so a change to either would show.
        Language.set("FI");
        const int lines_before = log_lines().size();
        QVERIFY(!save_language_setting("DE"));
        QCOMPARE(Language.get(), QString("FI"));
        const QStringList added = log_lines().mid(lines_before);
        QCOMPARE(added.size(), 1);
        QVERIFY(added.first().contains("Error saving language setting: "));
    }
};

WC_TEST_MAIN_CORE(TestLanguageFile)
#include "test_language_file.moc"
