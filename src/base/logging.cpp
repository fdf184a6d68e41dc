/*
 * Formats records into timestamped lines and appends them to one file shared by all threads. The
 * Logger methods and Qt's message handler all end in write_record, which drops the record while no
 * file is open. setup_logging installs the handler last, so Qt's messages are routed only once
 * there is a file to take them.
 */
#include "base/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <stdexcept>

namespace {

std::mutex log_mutex;
QFile *log_file = nullptr;  // guarded by log_mutex; lives until the process ends

#ifdef Q_OS_WIN
const char *const LINE_END = "\r\n";
#else
const char *const LINE_END = "\n";
#endif

void write_record(const char *level, const QString &message)
{
    const QDateTime now = QDateTime::currentDateTime();
    // zzz is the millisecond field itself, so it is truncated, never rounded.
    const QString line = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")) + QStringLiteral(" - ")
                         + QLatin1String(level) + QStringLiteral(" - ") + message;
    const QByteArray bytes = line.toUtf8() + LINE_END;
    // The line is built before the lock is taken, so threads wait only for the write itself; two
    // records may therefore land slightly out of time order.
    std::lock_guard<std::mutex> lock(log_mutex);
    if (!log_file)
        return;
    log_file->write(bytes);
    log_file->flush();
}

void qt_message_handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    switch (type) {
    case QtWarningMsg: write_record("WARNING", message); break;
    case QtCriticalMsg:
    // Qt ends the process once the handler returns from a fatal message, so the flush in
    // write_record is what keeps this last record.
    case QtFatalMsg: write_record("ERROR", message); break;
    default: break;  // below the INFO threshold
    }
}

}  // namespace

void Logger::info(const QString &message) { write_record("INFO", message); }
void Logger::warning(const QString &message) { write_record("WARNING", message); }
void Logger::error(const QString &message) { write_record("ERROR", message); }

QString Logger::file_path() const
{
    std::lock_guard<std::mutex> lock(log_mutex);
    return log_file ? log_file->fileName() : QString();
}

Logger &logger()
{
    static Logger instance;
    return instance;
}

Logger &setup_logging()
{
    const QString folder = QDir::homePath() + QStringLiteral("/.wendlecove_logs");
    // Something of that name (even a plain file) is left alone; opening the log then fails.
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        throw std::runtime_error(("cannot create log folder " + folder).toStdString());

    // Opened outside the lock and put in place only on success, so a failed call leaves an earlier
    // log in use.
    auto *file = new QFile(folder + QStringLiteral("/wendlecove.log"));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QString reason = file->errorString();
        delete file;
        throw std::runtime_error(("cannot open log file " + folder + "/wendlecove.log: " + reason).toStdString());
    }
    {
        std::lock_guard<std::mutex> lock(log_mutex);
        // On a repeated call this closes the earlier file; under the lock no writer can still be
        // using it.
        delete log_file;
        log_file = file;
    }
    qInstallMessageHandler(qt_message_handler);
    return logger();
}
