#pragma once

#include <QString>

// The one process-wide log: ~/.wendlecove_logs/wendlecove.log, appended, UTF-8,
// "2025-07-23 14:15:02,537 - INFO - message", flushed per record, never on a console.
class Logger {
public:
    void info(const QString &message);
    void warning(const QString &message);
    void error(const QString &message);
    // Path of the open log file; empty before setup_logging succeeded.
    QString file_path() const;
};

// Creates the log folder when nothing of that name exists, opens the log file
// and routes Qt's own warnings into it. Throws std::runtime_error on failure.
Logger &setup_logging();

// The program's logger. Records made before setup_logging are dropped.
Logger &logger();
