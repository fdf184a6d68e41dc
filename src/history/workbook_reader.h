#pragma once

#include "history/document_limits.h"

#include <QString>

#include <string>

// The .xlsx workbook reader. Adds the workbook text to `out` (UTF-8): for each
// sheet in workbook order, hidden sheets included, the banner
// "=== Sheet: <name> ===" (a line end in the name shown as a blank), the sheet
// as plain text without row labels (its first row, the column headings, and
// every row below it, one line each) and one empty line. The workbook part,
// its relationships, the shared strings and the styles are read once for all
// sheets. Throws FileReadError with a description that names the file, also
// when one of `limits` is reached.
void read_workbook_text(const QString &path, std::string &out, const DocumentLimits &limits = DocumentLimits());
