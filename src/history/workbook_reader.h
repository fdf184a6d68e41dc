#pragma once

#include <QString>
#include <QStringList>

// The .xlsx workbook reader. Each call opens the file on its own and throws
// FileReadError with a description that names the file.

// The sheet names in workbook order, hidden sheets included.
QStringList read_workbook_sheet_names(const QString &path);

// One sheet, chosen by name, as plain text without row labels: its first row
// (the column headings) and every row below it, one line each, with no line
// break after the last line.
QString read_workbook_sheet_text(const QString &path, const QString &sheet_name);
