#pragma once

#include "history/document_limits.h"

#include <QString>

#include <string>

// The .docx document reader. Adds the document's text to `out` (UTF-8): one
// line for each paragraph standing directly in the document's body, in
// document order, that is not blank (written untrimmed). Paragraphs in tables,
// content controls, headers, footers and text boxes are not among them. Runs
// are joined, a tab gives a tab, a break a line feed, a symbol its character
// code; deleted text, field codes and the text of drawings are left out.
// Throws FileReadError with a description that names the file, also when one
// of `limits` is reached.
void read_document_text(const QString &path, std::string &out, const DocumentLimits &limits = DocumentLimits());
