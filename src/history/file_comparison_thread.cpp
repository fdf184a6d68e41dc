#include "history/file_comparison_thread.h"

#include "base/error_text.h"
#include "history/document_text.h"
#include "history/file_read_error.h"
#include "history/line_table.h"
#include "history/text_file.h"
#include "history/unified_diff.h"
#include "i18n/translations.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <future>

namespace {

QString binary_placeholder(const QString &file_path)
{
    return "Binary file: " + file_base_name(file_path) + "\n(Content cannot be displayed as text)";
}

// Every comparison thread object alive, so the program can wait for them at exit.
QMutex registry_mutex;
QSet<FileComparisonThread *> &registry()
{
    static QSet<FileComparisonThread *> threads;
    return threads;
}

}  // namespace

QByteArray read_file_utf8_for_comparison(const QString &file_path)
{
    try {
        const QString extension = file_extension(file_path).toLower();
        if (const std::optional<DocumentKind> kind = document_kind_of_extension(extension))
            return document_text_utf8(*kind, file_path, DocumentTextUse::Comparison);
        if (is_text_extension(extension))
            return read_utf8_text_bytes(file_path);
        // Other extensions may still hold text, so they are tried as such; only invalid UTF-8 is
        // caught here, and any other std::exception goes on to the outer handler.
        try {
            return read_utf8_text_bytes(file_path);
        } catch (const InvalidUtf8Error &) {
            return binary_placeholder(file_path).toUtf8();
        }
    } catch (const std::exception &failure) {
        return translate("error_reading_file", {failure_description(failure)}).toUtf8();
    }
}

QString read_file_for_comparison(const QString &file_path)
{
    return decode_utf8(read_file_utf8_for_comparison(file_path));
}

DiffText comparison_diff(const QString &file1, const QString &file2)
{
    // The two versions are read and extracted at once: a large workbook takes seconds.
    std::future<QByteArray> reading_first = std::async(std::launch::async, read_file_utf8_for_comparison, file1);
    const QByteArray second = read_file_utf8_for_comparison(file2);
    const QByteArray first = reading_first.get();
    // A line end in a name would give the file header lines a line of their own,
    // which both views would read as a line of the diff.
    return unified_diff(first, second, name_on_one_line(file_base_name(file1)).toUtf8(),
                        name_on_one_line(file_base_name(file2)).toUtf8());
}

QString comparison_diff_text(const QString &file1, const QString &file2)
{
    return comparison_diff(file1, file2).to_qstring();
}

// Connected before the thread can be started, so finished is not missed; deleteLater has the
// deletion done in the thread this object belongs to.
FileComparisonThread::FileComparisonThread(const QString &file1, const QString &file2)
    : QThread(nullptr), file1(file1), file2(file2)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    QMutexLocker lock(&registry_mutex);
    registry().insert(this);
}

// The inner block releases the lock before wait(), so other comparisons can be made or removed
// meanwhile. The wait also keeps file1 and file2 alive until run has finished with them.
FileComparisonThread::~FileComparisonThread()
{
    {
        QMutexLocker lock(&registry_mutex);
        registry().remove(this);
    }
    // Destroying a running QThread aborts the process.
    wait();
}

// A thread that was never started does not hold this up, and run does not take registry_mutex, so
// a comparison can finish while the lock is held here.
void FileComparisonThread::wait_for_all()
{
    // Objects leave the registry only when deleted, which happens on the thread
    // that made them; the lock keeps a deletion elsewhere from racing the wait.
    QMutexLocker lock(&registry_mutex);
    for (FileComparisonThread *thread : std::as_const(registry()))
        thread->wait();
}

QString FileComparisonThread::get_file_content(const QString &file_path) const
{
    return read_file_for_comparison(file_path);
}

QString FileComparisonThread::get_excel_content(const QString &file_path) const
{
    return document_text(DocumentKind::Workbook, file_path, DocumentTextUse::Comparison);
}

QString FileComparisonThread::get_docx_content(const QString &file_path) const
{
    return document_text(DocumentKind::WordDocument, file_path, DocumentTextUse::Comparison);
}

QString FileComparisonThread::get_pptx_content(const QString &file_path) const
{
    return document_text(DocumentKind::Presentation, file_path, DocumentTextUse::Comparison);
}

void FileComparisonThread::run()
{
    // An exception escaping run() would end the process.
    QString diff_text;
    QString error;
    try {
        diff_text = comparison_diff_text(file1, file2);
    } catch (const std::exception &failure) {
        error = failure_description(failure);
    } catch (...) {
        error = QStringLiteral("unknown failure while comparing");
    }
    // Reached on success and after either handler; diff_text is assigned only when the diff
    // succeeded, so it is empty beside an error.
    emit result_ready(diff_text, error);
}
