#pragma once

#include <QString>
#include <QStringList>

// The .docx document reader: the text of every paragraph standing directly in
// the document's body, in document order, blank ones included. Paragraphs in
// tables, content controls, headers, footers and text boxes are not among them.
// Runs are joined, a tab gives a tab, a break a line feed, a symbol its
// character code; deleted text, field codes and the text of drawings are left
// out. Opens the file on its own for each call and throws FileReadError with a
// description that names the file.
QStringList read_document_paragraphs(const QString &path);
