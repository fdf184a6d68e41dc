#pragma once

#include <QString>

// Copies one regular file (a link to a file is followed) with its content, permission
// bits and access and modification times to the nanosecond. The data goes to a
// temporary name beside target and is renamed over target only once complete, so a
// failure never leaves a truncated file under the real name. The target's folder must
// exist. Throws std::runtime_error with a readable text (UTF-8) on any failure,
// including a source that is a FIFO, socket, device or folder.
void copy_file_with_metadata(const QString &source, const QString &target);
