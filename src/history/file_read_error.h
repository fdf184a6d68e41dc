#pragma once

#include <QString>

#include <stdexcept>

// A failure while reading a file, described in plain words that name the file.
// The description fills the "Error reading ...: {}" texts, so two unreadable
// versions (different paths) never read as the same content.
class FileReadError : public std::runtime_error {
public:
    explicit FileReadError(const QString &description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromStdString(what()); }
};

// The file was read but its bytes are not valid UTF-8.
class InvalidUtf8Error : public FileReadError {
public:
    using FileReadError::FileReadError;
};
