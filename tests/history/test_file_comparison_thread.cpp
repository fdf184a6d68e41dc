/*
 * Runs real comparison workers on files written to disk and checks the diff text and the error
 * each one sends back. Most cases take two paths from version_paths, fill the files and hand them
 * to compare, which starts a worker and spins the event loop until its result arrives. Content
 * that cannot be read is expected as a message inside the diff, while the error string stays
 * empty. Other cases call the content readers directly, or follow a worker through to its own
 * deletion. The reader flags are global, so a case that changes one affects those that run after
 * it.
 */
#include "base/reader_availability.h"
#include "history/file_comparison_thread.h"
#include "i18n/translations.h"
#include "office_fixture.h"
#include "support/test_environment.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

// Receives result_ready on the test's thread, as the comparison dialog does,
// so the spy is only ever touched there.
class ResultRelay : public QObject {
    Q_OBJECT
signals:
    // The arguments match result_ready in type and order, so the signals connect directly and the
    // spy holds the diff at index 0 and the error at index 1.
    void received(const QString &diff_text, const QString &error);
};

class TestFileComparisonThread : public QObject {
    Q_OBJECT

private:
    QString root_;
    // Grows with each call of version_paths, so rows that reuse a name such as notes.txt never
    // meet files left by an earlier row.
    int case_number_ = 0;

    // Runs one comparison to its end; gives {diff_text, error}.
    QStringList compare(const QString &file1, const QString &file2)
    {
        ResultRelay relay;
        QSignalSpy spy(&relay, &ResultRelay::received);
        // The worker deletes itself through the event loop, so nothing here deletes it; the
        // guarded pointer turns null when that happens.
        QPointer<FileComparisonThread> worker = new FileComparisonThread(file1, file2);
        // Connected before start(), since a quick worker could otherwise send its result before
        // anyone listens.
        connect(worker, &FileComparisonThread::result_ready, &relay, &ResultRelay::received);
        worker->start();
        // On failure the QTRY macro executes a plain return, which would not compile in a function
        // that returns a list. The lambda gives it a void function to leave, so the count has to
        // be checked again afterwards.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 30000); }();
        if (spy.count() != 1)
            return {};
        return {spy.at(0).at(0).toString(), spy.at(0).at(1).toString()};
    }

    // Two versions of one file name in two timestamp folders.
    QPair<QString, QString> version_paths(const QString &name)
    {
        // The first call gives case1/20250101_100000/name and case1/20250102_100000/name. Both
        // files share one name, which is why the two header lines of an expected diff are alike.
        const QString base = root_ + "/case" + QString::number(++case_number_);
        QDir().mkpath(base + "/20250101_100000");
        QDir().mkpath(base + "/20250102_100000");
        return {base + "/20250101_100000/" + name, base + "/20250102_100000/" + name};
    }

private slots:
    void initTestCase()
    {
        detect_document_readers();
        root_ = TestEnvironment::current().make_folder("versions");
    }

    void diff_of_two_versions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("first");  // "<missing>" makes no file
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("diff");  // %1 stands for the first file's path
        QTest::newRow("identical") << "notes.txt" << QByteArray("a\nb\n") << QByteArray("a\nb\n") << "";
        QTest::newRow("CRLF against LF") << "notes.txt" << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\n") << "";
        QTest::newRow("lone CR against LF") << "notes.md" << QByteArray("a\rb") << QByteArray("a\nb") << "";
        // Content lines keep their own line feed and are then joined by another, so "-b\n" and
        // "+x\n" become "-b\n\n+x\n". The three header lines have no line feed of their own and
        // get just the joining one.
        QTest::newRow("one line changed") << "notes.txt" << QByteArray("a\nb\nc\n") << QByteArray("a\nx\nc\n")
                                          << "--- notes.txt\n+++ notes.txt\n@@ -1,3 +1,3 @@\n a\n\n-b\n\n+x\n\n c\n";
        // An empty side is written as the range 0,0, while a side of exactly one line drops its
        // count, as in "@@ -1 +1 @@" below.
        QTest::newRow("empty first file") << "list.txt" << QByteArray() << QByteArray("a\nb\nc\n")
                                          << "--- list.txt\n+++ list.txt\n@@ -0,0 +1,3 @@\n+a\n\n+b\n\n+c\n";
        QTest::newRow("byte order mark kept") << "x.json" << QByteArray("\xEF\xBB\xBF{}\n") << QByteArray("{}\n")
                                              << QString("--- x.json\n+++ x.json\n@@ -1 +1 @@\n-\uFEFF{}\n\n+{}\n");
        // The byte E9 opens a longer sequence that the line feed breaks off. With a text extension
        // this gives an error message as the content; it has no line feed of its own, so a single
        // one follows it in the diff.
        QTest::newRow("invalid UTF-8 with a text extension")
            << "menu.csv" << QByteArray("caf\xE9\n") << QByteArray("café\n")
            << "--- menu.csv\n+++ menu.csv\n@@ -1 +1 @@\n-Error reading file: Not valid UTF-8 text: %1\n+café\n";
        QTest::newRow("cut-off UTF-8 sequence at the end")
            << "menu.txt" << QByteArray("caf\xC3") << QByteArray("caf")
            << "--- menu.txt\n+++ menu.txt\n@@ -1 +1 @@\n-Error reading file: Not valid UTF-8 text: %1\n+caf";
        // The bytes differ, but both sides become the same notice built from the file name, so the
        // diff is empty.
        QTest::newRow("binary versions of one name")
            << "image.bin" << QByteArray("\xFF\xD8\x00\x01") << QByteArray("\xFF\xD8\x00\x02") << "";
        // The notice is two lines long, hence the range -1,2 against the single line of text.
        QTest::newRow("binary against text")
            << "image.bin" << QByteArray("\xFF\xD8") << QByteArray("hello")
            << "--- image.bin\n+++ image.bin\n@@ -1,2 +1 @@\n-Binary file: image.bin\n\n"
               "-(Content cannot be displayed as text)\n+hello";
        QTest::newRow("no extension is read as text") << "README" << QByteArray("one\n") << QByteArray("two\n")
                                                      << "--- README\n+++ README\n@@ -1 +1 @@\n-one\n\n+two\n";
        QTest::newRow("first version removed")
            << "gone.txt" << QByteArray("<missing>") << QByteArray("x\n")
            << "--- gone.txt\n+++ gone.txt\n@@ -1 +1 @@\n-Error reading file: No such file or directory: %1\n+x\n";
    }
    void diff_of_two_versions()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QString, diff);
        const auto [file1, file2] = version_paths(name);
        if (first != "<missing>")
            write_file(file1, first);
        write_file(file2, second);
        // The real path is known only once version_paths has run, so it is put into the expected
        // text here. The empty second string also holds for rows with unreadable files: their
        // failure is content, not an error.
        QCOMPARE(compare(file1, file2), QStringList({diff.replace("%1", file1), QString()}));
    }

    void office_versions()
    {
        const auto [file1, file2] = version_paths("report.docx");
        write_document(file1, "<w:p><w:r><w:t>Alpha</w:t></w:r></w:p><w:p><w:r><w:t>Beta</w:t></w:r></w:p>");
        write_document(file2, "<w:p><w:r><w:t>Alpha</w:t></w:r></w:p><w:p><w:r><w:t>Gamma</w:t></w:r></w:p>");
        QCOMPARE(
            compare(file1, file2),
            QStringList({"--- report.docx\n+++ report.docx\n@@ -1,2 +1,2 @@\n Alpha\n\n-Beta\n\n+Gamma\n", QString()}));

        // The upper-case extension must still reach the Excel reader.
        const auto [sheet1, sheet2] = version_paths("budget.XLSX");
        write_workbook(sheet1,
                       {{"Budget", "<row><c t=\"inlineStr\"><is><t>Rent</t></is></c><c><v>1200</v></c></row>"}});
        write_workbook(sheet2,
                       {{"Budget", "<row><c t=\"inlineStr\"><is><t>Rent</t></is></c><c><v>1250</v></c></row>"}});
        // Cells of a row are joined by a tab, and an empty line follows the sheet. Title, row and
        // empty line make the three lines of each range.
        QCOMPARE(compare(sheet1, sheet2),
                 QStringList({"--- budget.XLSX\n+++ budget.XLSX\n@@ -1,3 +1,3 @@\n === Sheet: Budget ===\n\n"
                              "-Rent\t1200\n\n+Rent\t1250\n\n \n",
                              QString()}));
    }

    // Both files hold the same bytes, yet each error message names its own path, so the two
    // contents differ and the diff cannot come out empty.
    void unreadable_versions_never_compare_equal()
    {
        const auto [file1, file2] = version_paths("slides.pptx");
        write_file(file1, "not a presentation");
        write_file(file2, "not a presentation");
        const QStringList result = compare(file1, file2);
        // value() gives an empty string for a missing index, so after a timeout this check would
        // pass; the two contains() checks are what fail then.
        QCOMPARE(result.value(1), QString());
        QVERIFY(result.value(0).contains("-Error reading PowerPoint presentation: Not a zip archive: " + file1));
        QVERIFY(result.value(0).contains("+Error reading PowerPoint presentation: Not a zip archive: " + file2));
    }

    // The note carries no path, unlike a read error, so both sides match although the cells hold 1
    // and 2.
    void missing_reader_gives_equal_notes()
    {
        const auto [file1, file2] = version_paths("budget.xlsx");
        write_workbook(file1, {{"A", "<row><c><v>1</v></c></row>"}});
        write_workbook(file2, {{"A", "<row><c><v>2</v></c></row>"}});
        // No check stands between switching the flag off and on again: a failing QCOMPARE returns
        // at once and would leave the reader off for later cases.
        XLSX_AVAILABLE = false;
        const QStringList result = compare(file1, file2);
        // This object is never started; the method runs directly on the test's thread.
        const QString note = FileComparisonThread(file1, file2).get_excel_content(file1);
        XLSX_AVAILABLE = true;
        QCOMPARE(result, QStringList({QString(), QString()}));
        QCOMPARE(note, QString("Excel file: The Excel (.xlsx) reader is required to read the content"));
    }

    void content_routing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("content");
        QTest::newRow("upper-case text extension") << "NOTES.TXT" << QByteArray("a\r\nb") << "a\nb";
        // The leading dot does not start an extension, so the invalid byte leads to the binary
        // notice and not to the UTF-8 error that a real text extension gives.
        QTest::newRow("leading dot only")
            << ".md" << QByteArray("\xFF") << "Binary file: .md\n(Content cannot be displayed as text)";
        QTest::newRow("last extension counts") << "archive.tar.gz" << QByteArray("\x1F\x8B\x08")
                                               << "Binary file: archive.tar.gz\n(Content cannot be displayed as text)";
        QTest::newRow("valid UTF-8 of any extension") << "app.log" << QByteArray("ok\n") << "ok\n";
    }
    void content_routing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, content);
        const QString file = version_paths(name).first;
        write_file(file, bytes);
        QCOMPARE(read_file_for_comparison(file), content);
        QCOMPARE(FileComparisonThread(file, file).get_file_content(file), content);
    }

    void a_fifo_is_not_read()
    {
        // Opening a FIFO for reading would block the worker, and the program's exit, forever.
        const QString fifo = version_paths("pipe.txt").first;
        // The .txt name makes the pipe look like ordinary text, so the refusal has to come from
        // the kind of file and not from its extension.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(read_file_for_comparison(fifo), translate("error_reading_file", {"Not a regular file: " + fifo}));
    }

    void worker_deletes_itself_after_its_thread_ended()
    {
        const auto [file1, file2] = version_paths("a.txt");
        write_file(file1, "1\n");
        write_file(file2, "2\n");
        ResultRelay relay;
        QSignalSpy spy(&relay, &ResultRelay::received);
        QPointer<FileComparisonThread> worker = new FileComparisonThread(file1, file2);
        // A parent would delete the worker as well, which clashes with a worker that ends its own
        // life.
        QVERIFY(!worker->parent());
        connect(worker, &FileComparisonThread::result_ready, &relay, &ResultRelay::received);
        worker->start();
        // Blocks until the thread has ended without running this thread's event loop, so the
        // deletion stays pending for the next two checks.
        FileComparisonThread::wait_for_all();
        // Without the event loop nothing is deleted: the ended thread is still there.
        QVERIFY(worker);
        QVERIFY(worker->isFinished());
        // Waiting here runs the event loop, which carries out the deletion and clears the pointer.
        // The result must have reached the relay exactly once by then.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 10000);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toString(), QString());
    }
};

WC_TEST_MAIN_CORE(TestFileComparisonThread)
#include "test_file_comparison_thread.moc"
