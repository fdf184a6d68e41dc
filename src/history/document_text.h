#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The plain text of an office file as the version preview shows it and the
// comparison compares it (one layout for both uses):
// - workbook: per sheet "=== Sheet: <name> ===", its table lines, one empty line;
// - document: one line per non-blank body paragraph, text untrimmed;
// - presentation: per slide "=== Slide <n> ===", one line per non-blank
//   text of a text-carrying shape (more where it holds line breaks), one empty line.
// Every line ends with a line feed.

enum class DocumentKind { Workbook, WordDocument, Presentation };

// Where the text goes; the two differ only in the note given for a missing reader.
enum class DocumentTextUse { Preview, Comparison };

// ".xlsx", ".docx", ".pptx" (lower case) to their kind; none for any other.
std::optional<DocumentKind> document_kind_of_extension(const QString &lower_case_extension);

// The text that stands for the file: its document text; on any failure the
// current language's "Error reading ...: {}" filled with the failure's
// description; when the kind's reader is unavailable, the use's note (English),
// without opening the file. Never throws. Safe to call on several threads at once.
QString document_text(DocumentKind kind, const QString &file_path, DocumentTextUse use);
// The same text in UTF-8, as the readers make it and the diff takes it.
QByteArray document_text_utf8(DocumentKind kind, const QString &file_path, DocumentTextUse use);
