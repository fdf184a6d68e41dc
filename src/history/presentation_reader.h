#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The .pptx presentation reader: for each slide, in presentation order (the
// presentation part's slide list, hidden slides included), the texts of the
// text-carrying shapes standing directly on it, in stored order. Text boxes,
// placeholders and drawn shapes carry text, even when it is empty; pictures,
// tables, charts, connectors and groups (with all they hold) do not. A shape's
// paragraphs are joined by line feeds, a line break inside one is a line feed.
// Opens the file on its own for each call and throws FileReadError with a
// description that names the file.
QList<QStringList> read_presentation_slide_texts(const QString &path);
