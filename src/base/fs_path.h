#pragma once

#include <QString>

#include <filesystem>

// QString <-> std::filesystem::path without losing non-ASCII names: the native
// encoding is UTF-16 on Windows and the file-name bytes (QFile::encodeName) elsewhere.
std::filesystem::path to_fs_path(const QString &path);
QString from_fs_path(const std::filesystem::path &path);
