// The Restore page's file browser: the walk with its cap, search and the four sorts.
#include "app/main_window.h"
#include "base/settings_map.h"
#include "history/file_browser_entries.h"
#include "settings_store_fixture.h"
#include "support/test_environment.h"
#include "support/test_files.h"
#include "window_test_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTextEdit>

#include <utility>

namespace {

// The limit of a wait for the count thread; it ends as soon as the count is in.
constexpr int COUNT_WAIT_MS = 30000;

// Names that differ only in case, equal sizes and times, a sub-folder tree, hidden,
// dotted and temporary names.
QString make_fixture()
{
    const QString root = TestEnvironment::current().make_folder("browser_source");
    write_file(root + "/apple.txt", 10, 40);
    write_file(root + "/Banana.md", 5, 10);
    write_file(root + "/banana.md", 5, 10);
    write_file(root + "/cherry.csv", 5, 30);
    write_file(root + "/.bashrc", 3, 50);
    write_file(root + "/trailing.", 4, 20);
    write_file(root + "/sub/Deep.PY", 20, 10);
    write_file(root + "/sub/inner/x.json", 1, 60);
    for (const char *temporary : {"~$lock.docx", "scratch.tmp", "Thumbs.db", "._meta", "sub/old.TEMP"})
        write_file(root + "/" + temporary, 7);
    QFile::link(root + "/gone", root + "/broken_link");  // its size cannot be read
    // U+1F4C1 sorts after U+FF21 by code point, before it by UTF-16 unit.
    write_file(root + "/" + QString::fromUtf8("\xF0\x9F\x93\x81 folder.txt"), 6, 70);
    write_file(root + "/" + QString::fromUtf8("\xEF\xBC\xA1 wide.txt"), 8, 80);
    return root;
}

// Enough entries that an unstable sort (libstdc++'s introsort past 16) reorders
// ties: pairs of names equal in lower case, two sizes, two times, one type.
QString make_tie_fixture()
{
    const QString root = TestEnvironment::current().make_folder("browser_ties");
    for (int i = 0; i < 24; ++i)
        for (const char *first : {"T", "t"})
            write_file(root + QString("/%1ie%2.dat").arg(first).arg(i, 2, 10, QChar('0')), 1 + i % 2,
                       10 * (i % 3 == 0));
    return root;
}

}  // namespace

class TestFileBrowser : public QObject {
    Q_OBJECT

    QString fixture;
    QString tie_fixture;

    // Walk order of each name, from all_files.
    static QHash<QString, int> walk_index(const MainWindow &window)
    {
        QHash<QString, int> index;
        for (int i = 0; i < window.all_files->size(); ++i)
            index.insert(window.all_files->at(i).name, i);
        return index;
    }

    static const FileBrowserEntry &entry(const MainWindow &window, const QString &name)
    {
        for (const FileBrowserEntry &e : *window.all_files)
            if (e.name == name)
                return e;
        qFatal("no entry");
    }

private slots:
    void initTestCase()
    {
        fixture = make_fixture();
        tie_fixture = make_tie_fixture();
    }
    void init()
    {
        DialogScript::current().clear();
        write_store("source_folder=" + fixture + "\n");
    }

    void first_fill_by_name_without_temporary_files()
    {
        MainWindow window;
        QVERIFY(window.all_files.has_value());
        QCOMPARE(window.sort_combo->currentData().toString(), QString("name"));
        QCOMPARE(window.sort_order_combo->currentData().toString(), QString("asc"));
        QCOMPARE(window.search_input->placeholderText(), QString("Enter filename to search..."));

        // The two bananas tie in lower case and keep their walk order.
        const QHash<QString, int> walk = walk_index(window);
        const bool upper_first = walk.value("Banana.md") < walk.value("banana.md");
        const QStringList bananas =
            upper_first ? QStringList{"Banana.md", "banana.md"} : QStringList{"banana.md", "Banana.md"};
        const QStringList expected = QStringList{".bashrc", "apple.txt"} + bananas
                                     + QStringList{"cherry.csv",
                                                   "sub/Deep.PY",
                                                   "sub/inner/x.json",
                                                   "trailing.",
                                                   QString::fromUtf8("\xEF\xBC\xA1 wide.txt"),
                                                   QString::fromUtf8("\xF0\x9F\x93\x81 folder.txt")};
        QCOMPARE(list_rows(window.file_browser), expected);
        QCOMPARE(window.all_files->size(), expected.size());

        const FileBrowserEntry &deep = entry(window, "sub/Deep.PY");
        QCOMPARE(deep.path, fixture + "/sub/Deep.PY");
        QCOMPARE(deep.size, qint64(20));
        QCOMPARE(deep.type, QString(".py"));
        QCOMPARE(deep.mtime, double(QDateTime(QDate(2024, 1, 1), QTime(0, 0, 10, 250)).toMSecsSinceEpoch()) / 1000);
        QCOMPARE(entry(window, ".bashrc").type, QString());
        QCOMPARE(entry(window, "trailing.").type, QString("."));
    }

    void file_type_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("plain") << "a.TXT"
                               << ".txt";
        QTest::newRow("two dots") << "a.tar.GZ"
                                  << ".gz";
        QTest::newRow("leading dot only") << ".bashrc"
                                          << "";
        QTest::newRow("leading dots only") << "..x"
                                           << "";
        QTest::newRow("leading dots then extension") << "...a.b"
                                                     << ".b";
        QTest::newRow("trailing dot") << "name."
                                      << ".";
        QTest::newRow("no dot") << "Makefile"
                                << "";
        QTest::newRow("dot in folder only") << "dir.d/file"
                                            << "";
    }

    void file_type()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(::file_type(name), type);
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");  // as a set: the order is tested by the sorts
        QTest::newRow("capitals find any case") << "BANANA" << QStringList{"Banana.md", "banana.md"};
        QTest::newRow("folder name keeps its tree") << "sub" << QStringList{"sub/Deep.PY", "sub/inner/x.json"};
        QTest::newRow("path part") << "inner/x" << QStringList{"sub/inner/x.json"};
        QTest::newRow("trailing blank is kept") << "apple " << QStringList{};
        QTest::newRow("no case folding of long s") << QString::fromUtf8("ſub") << QStringList{};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        MainWindow window;
        window.search_input->setText(search);
        QStringList found = list_rows(window.file_browser);
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
        window.search_input->clear();
        QCOMPARE(window.file_browser->count(), window.all_files->size());
    }

    void sort_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("order");
        for (const auto &[label, source] : {std::pair{"", fixture}, std::pair{"many ties ", tie_fixture}})
            for (const char *key : {"name", "time", "size", "type"})
                for (const char *order : {"asc", "desc"})
                    QTest::newRow(qPrintable(QString("%1%2 %3").arg(label, key, order)))
                        << source << QString(key) << QString(order);
    }

    // Ordered by the key, and entries with equal keys in walk order, or its reverse for "desc"
    // (the ascending order reversed as a whole).
    void sort()
    {
        QFETCH(QString, source);
        QFETCH(QString, key);
        QFETCH(QString, order);
        write_store("source_folder=" + source + "\n");
        MainWindow window;
        choose(window.sort_combo, key);
        choose(window.sort_order_combo, order);
        const QStringList shown = list_rows(window.file_browser);
        QCOMPARE(shown.size(), window.all_files->size());
        const QHash<QString, int> walk = walk_index(window);
        auto compare = [&](const FileBrowserEntry &a, const FileBrowserEntry &b) -> int {
            if (key == "name") {
                const QList<uint> x = a.name.toLower().toUcs4(), y = b.name.toLower().toUcs4();
                return x < y ? -1 : (y < x ? 1 : 0);
            }
            if (key == "time")
                return a.mtime < b.mtime ? -1 : (b.mtime < a.mtime ? 1 : 0);
            if (key == "size")
                return a.size < b.size ? -1 : (b.size < a.size ? 1 : 0);
            return a.type < b.type ? -1 : (b.type < a.type ? 1 : 0);
        };
        const int direction = order == "desc" ? -1 : 1;
        int ties = 0;
        for (int i = 0; i + 1 < shown.size(); ++i) {
            const int c = compare(entry(window, shown[i]), entry(window, shown[i + 1])) * direction;
            QVERIFY2(c <= 0, qPrintable(shown[i] + " before " + shown[i + 1]));
            if (c == 0) {
                ++ties;
                QVERIFY2((walk.value(shown[i]) - walk.value(shown[i + 1])) * direction < 0,
                         qPrintable("tie out of walk order: " + shown[i] + ", " + shown[i + 1]));
            }
        }
        QVERIFY(ties > 0);  // the fixture has equal keys for every sort
    }

    void cap_and_info_row_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("info");
        QTest::newRow("exactly 1000") << 1000 << QString();
        QTest::newRow("1001") << 1001 << QString("... and 1 more files");
        QTest::newRow("1003 across folders") << 1003 << QString("... and 3 more files");
    }

    void cap_and_info_row()
    {
        QFETCH(int, files);
        QFETCH(QString, info);
        const QString root = TestEnvironment::current().make_folder("browser_cap");
        // Temporary names are neither listed nor counted; the last files sit in a sub-folder.
        for (int i = 0; i < files; ++i)
            write_file(root + (i < 998 ? "/" : "/later/") + QString("f%1.txt").arg(i, 4, 10, QChar('0')), 1);
        for (int i = 0; i < 5; ++i)
            write_file(root + QString("/t%1.tmp").arg(i), 1);
        MainWindow window;
        window.config->set_value(SOURCE_FOLDER_KEY, root);
        QSignalSpy counted(&window.file_browser_counter, &FileBrowserCounter::counted);
        window.update_file_browser();
        // The capped list comes at once; the count of the rest follows from another thread.
        QCOMPARE(window.all_files->size(), 1000);
        QVERIFY(counted.wait(COUNT_WAIT_MS));
        QCOMPARE(window.all_files->size(), info.isEmpty() ? 1000 : 1001);
        QCOMPARE(window.file_browser->count(), window.all_files->size());
        if (!info.isEmpty()) {
            QCOMPARE(window.all_files->last().name, info);
            QCOMPARE(window.all_files->last().type, QString("info"));
            QVERIFY(window.all_files->last().path.isEmpty());
            // Dots sort before letters and digits.
            QCOMPARE(window.file_browser->item(0)->text(), info);
        }
        // Files of the root come before the sub-folder's.
        QCOMPARE(window.all_files->first().name.startsWith("later/"), false);
    }

    void no_walk_until_source_found()
    {
        write_store("");
        MainWindow window;
        QVERIFY(!window.all_files.has_value());
        window.search_input->setText("a");
        choose(window.sort_combo, "size");
        QCOMPARE(window.file_browser->count(), 0);

        const QString missing = TestEnvironment::current().root() + "/no/such/source";
        window.config->set_value(SOURCE_FOLDER_KEY, missing);
        window.update_file_browser();
        QVERIFY(!window.all_files.has_value());

        window.config->set_value(SOURCE_FOLDER_KEY, fixture);
        window.update_file_browser();
        QVERIFY(window.all_files.has_value());
        const QStringList filled = list_rows(window.file_browser);
        QVERIFY(!filled.isEmpty());

        // A folder gone empties the list but keeps the last entries for the next search.
        window.config->set_value(SOURCE_FOLDER_KEY, missing);
        window.update_file_browser();
        QCOMPARE(window.file_browser->count(), 0);
        window.search_input->clear();
        window.search_input->setText("a");
        QCOMPARE(list_rows(window.file_browser), filled);
        QVERIFY(window.status_bar->toPlainText().isEmpty());
    }

    void created_file_is_listed_on_create_signal()
    {
        const QString root = TestEnvironment::current().make_folder("browser_create");
        write_file(root + "/one.txt", 1);
        write_store("source_folder=" + root + "\n");
        MainWindow window;
        QCOMPARE(list_rows(window.file_browser), QStringList{"one.txt"});
        write_file(root + "/two.txt", 1);
        window.update_file_browser_on_create();
        QTRY_COMPARE(list_rows(window.file_browser), (QStringList{"one.txt", "two.txt"}));
    }

    // Rows share one size: a long path sorted before a short one is shown to its end.
    void long_path_before_a_short_one_is_shown_whole()
    {
        const QString root = TestEnvironment::current().make_folder("browser_long");
        write_file(root + "/" + QString("folder/").repeated(60) + "a.txt", 1);
        write_file(root + "/z.txt", 1);
        write_store("source_folder=" + root + "\nauto_start_monitor=false\n");
        MainWindow window;
        QCOMPARE(window.file_browser->count(), 2);
        QVERIFY(row_shows_whole_text(window.file_browser, 0));
    }

    // The monitor asks twice for a new file, and a burst of changes asks once per
    // change: all asked for in one turn of the event loop make one walk, after the last.
    void refreshes_of_one_turn_are_merged()
    {
        const QString root = TestEnvironment::current().make_folder("browser_merge");
        write_file(root + "/one.txt", 1);
        write_store("source_folder=" + root + "\nauto_start_monitor=false\n");  // no monitor asking as well
        MainWindow window;
        QSignalSpy fills(window.file_browser->model(), &QAbstractItemModel::rowsInserted);
        window.update_file_browser_on_create();
        write_file(root + "/two.txt", 1);
        window.request_file_browser_refresh();
        window.request_file_browser_refresh();
        QCOMPARE(list_rows(window.file_browser), QStringList{"one.txt"});
        QTRY_COMPARE(list_rows(window.file_browser), (QStringList{"one.txt", "two.txt"}));
        QCoreApplication::processEvents();
        QCOMPARE(fills.size(), 1);

        write_file(root + "/three.txt", 1);
        window.request_file_browser_refresh();
        QTRY_COMPARE(list_rows(window.file_browser).size(), 3);
        QCOMPARE(fills.size(), 2);
    }

    // Only the newest walk's count may give the info row, whatever order the counts end in.
    void newer_walk_supersedes_the_count_of_an_older_one()
    {
        const QString large = TestEnvironment::current().make_folder("browser_large");
        const QString small = TestEnvironment::current().make_folder("browser_small");
        for (int i = 0; i < 1005; ++i)
            write_file(large + QString("/f%1.txt").arg(i), 1);
        write_file(small + "/only.txt", 1);
        MainWindow window;
        QSignalSpy counted(&window.file_browser_counter, &FileBrowserCounter::counted);
        window.config->set_value(SOURCE_FOLDER_KEY, large);
        window.update_file_browser();
        window.config->set_value(SOURCE_FOLDER_KEY, small);
        window.update_file_browser();
        window.config->set_value(SOURCE_FOLDER_KEY, large);
        window.update_file_browser();
        window.config->set_value(SOURCE_FOLDER_KEY, small);
        window.update_file_browser();
        QTest::qWait(300);  // time for a count that is not dropped to arrive
        QCOMPARE(counted.size(), 0);
        QCOMPARE(list_rows(window.file_browser), QStringList{"only.txt"});

        window.config->set_value(SOURCE_FOLDER_KEY, large);
        window.update_file_browser();
        QVERIFY(counted.wait(COUNT_WAIT_MS));
        QCOMPARE(counted.size(), 1);
        QCOMPARE(window.all_files->size(), 1001);
        QCOMPARE(window.all_files->last().name, QString("... and 5 more files"));
    }
};

WC_TEST_MAIN(TestFileBrowser)
#include "test_file_browser.moc"
