#pragma once

#include <QString>
#include <QList>

// The .xlsx workbook reader. Each call opens the file on its own and throws
// FileReadError with a description that names the file.

struct WorkbookSheet {
    QString name;  // as the workbook holds it
    // The sheet as plain text without row labels: its first row (the column
    // headings) and every row below it, one line each, no line break after the last.
    QString text;
};

// Every sheet in workbook order, hidden sheets included. The workbook part, its
// relationships, the shared strings and the styles are read once for all sheets.
QList<WorkbookSheet> read_workbook_sheets(const QString &path);
