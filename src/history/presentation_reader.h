#pragma once

#include "history/document_limits.h"

#include <QString>

#include <string>

// The .pptx presentation reader. Adds the presentation text to `out` (UTF-8):
// for each slide, in presentation order (the presentation part's slide list,
// hidden slides included), the banner "=== Slide <n> ===", one line for each
// non-blank text of the text-carrying shapes standing directly on it, in stored
// order, and one empty line. Text boxes, placeholders and drawn shapes carry
// text, even when it is empty; pictures, tables, charts, connectors and groups
// (with all they hold) do not. A shape's paragraphs are joined by line feeds, a
// line break inside one is a line feed. Throws FileReadError with a
// description that names the file, also when one of `limits` is reached.
void read_presentation_text(const QString &path, std::string &out, const DocumentLimits &limits = DocumentLimits());
