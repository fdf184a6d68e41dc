#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Files larger than this are skipped by backups; a file of exactly this size is copied.
constexpr qint64 MAX_FILE_SIZE = 104857600;
// Timestamp folders kept by the clean-up.
constexpr int MAX_BACKUP_COUNT = 50;

// Names other programs make and remove on their own, matched case-insensitively
// against the whole base name.
extern const QStringList TEMP_FILE_PATTERNS;

// True when the base name (the part after the last separator) of the path matches
// one of TEMP_FILE_PATTERNS as a whole. A path ending in a separator is not temporary.
bool is_temp_file(const QString &path_or_name);
