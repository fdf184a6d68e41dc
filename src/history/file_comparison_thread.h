#pragma once

#include "history/diff_text.h"

#include <QString>
#include <QThread>

// The text that stands for one file in a comparison; never throws:
// - .xlsx, .docx, .pptx: the document text (or its failure text or missing-reader note);
// - the text extensions: the file as strict UTF-8 (BOM kept, CRLF and CR made LF);
//   a file that is not valid UTF-8 gives the "Error reading file: {}" text;
// - any other extension: read the same way, but invalid UTF-8 gives the binary
//   placeholder "Binary file: <name>\n(Content cannot be displayed as text)";
// - any other failure (a missing file) gives the "Error reading file: {}" text.
QString read_file_for_comparison(const QString &file_path);
// The same text in UTF-8, as the diff takes it.
QByteArray read_file_utf8_for_comparison(const QString &file_path);

// The diff text of two files as the comparison worker builds it: both read by
// read_file_for_comparison (the two at once, on two threads), labelled by their
// base names. May throw (out of memory).
DiffText comparison_diff(const QString &file1, const QString &file2);
QString comparison_diff_text(const QString &file1, const QString &file2);

// Compares two files on its own thread and hands back the diff text, or the
// failure's description, by one result_ready signal.
//
// Lifetime: made without a parent; it deletes itself (deleteLater, on the
// thread that made it) once its thread has ended, so whoever shows the result
// holds it in a QPointer and never deletes it. A comparison cannot be stopped.
// Before the program exits, start-up calls wait_for_all() after the event loop.
class FileComparisonThread : public QThread {
    Q_OBJECT

public:
    FileComparisonThread(const QString &file1, const QString &file2);
    // Waits for the thread should anyone delete it while it runs.
    ~FileComparisonThread() override;

    const QString file1;  // the "from" side
    const QString file2;  // the "to" side

    QString get_file_content(const QString &file_path) const;
    QString get_excel_content(const QString &file_path) const;
    QString get_docx_content(const QString &file_path) const;
    QString get_pptx_content(const QString &file_path) const;

    // Blocks until every comparison thread that exists has ended.
    static void wait_for_all();

signals:
    // Success: the diff text (empty for equal texts) and an empty error.
    // Failure: an empty diff text and the failure's description.
    void result_ready(const QString &diff_text, const QString &error);

protected:
    void run() override;
};
