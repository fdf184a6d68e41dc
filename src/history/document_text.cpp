/*
 * Turns an office file into plain text through a table that pairs each document kind with its
 * reader, availability flag and message wording. Both public text functions go through
 * document_text_of, which picks the row, checks the flag, runs the reader and turns a
 * std::exception into a translated error text. They differ only in the encoding they return.
 */
#include "history/document_text.h"

#include "base/error_text.h"
#include "base/reader_availability.h"
#include "history/presentation_reader.h"
#include "history/word_document_reader.h"
#include "history/workbook_reader.h"
#include "history/xml_part.h"
#include "i18n/translations.h"

#include <string>

namespace {

struct KindInfo {
    // A pointer, so the flag is read at each request instead of being copied when the row is
    // built.
    const bool *available;
    void (*extract)(const QString &path, std::string &out, const DocumentLimits &limits);
    // Translation key of a text that takes the failure's description as its one argument.
    const char *error_key;
    const char *file_kind;    // "Excel file"
    const char *files_kind;   // "Excel files"
    const char *reader_name;  // how the notes call the missing reader
};

// The rows are function-local statics: the returned reference stays valid after the call, and
// threads asking at once for the first time still see each row built only once.
const KindInfo &info_of(DocumentKind kind)
{
    static const KindInfo workbook{&XLSX_AVAILABLE, read_workbook_text, "error_reading_excel",
                                   "Excel file",    "Excel files",      "The Excel (.xlsx) reader"};
    static const KindInfo document{&DOCX_AVAILABLE, read_document_text, "error_reading_docx",
                                   "Word document", "Word documents",   "The Word (.docx) reader"};
    static const KindInfo presentation{
        &PPTX_AVAILABLE,           read_presentation_text,     "error_reading_pptx",
        "PowerPoint presentation", "PowerPoint presentations", "The PowerPoint (.pptx) reader"};
    switch (kind) {
    case DocumentKind::Workbook: return workbook;
    case DocumentKind::WordDocument: return document;
    // Leaves the switch for the return below it, so that every path returns a row.
    case DocumentKind::Presentation: break;
    }
    return presentation;
}

QString missing_reader_note(const KindInfo &info, DocumentTextUse use)
{
    const QString reader = QLatin1String(info.reader_name);
    if (use == DocumentTextUse::Preview)
        return translate("unsupported_format") + "\n\nNote: " + reader + " is required to read "
               + QLatin1String(info.files_kind) + ".";
    return QLatin1String(info.file_kind) + ": " + reader + " is required to read the content";
}

}  // namespace

// Compares exactly, so the caller lower-cases first: ".XLSX" gives no kind.
std::optional<DocumentKind> document_kind_of_extension(const QString &lower_case_extension)
{
    if (lower_case_extension == QLatin1String(".xlsx"))
        return DocumentKind::Workbook;
    if (lower_case_extension == QLatin1String(".docx"))
        return DocumentKind::WordDocument;
    if (lower_case_extension == QLatin1String(".pptx"))
        return DocumentKind::Presentation;
    return std::nullopt;
}

namespace {

std::string document_text_of(DocumentKind kind, const QString &file_path, DocumentTextUse use)
{
    const KindInfo &info = info_of(kind);
    if (!*info.available)
        return missing_reader_note(info, use).toStdString();
    try {
        std::string text;
        // Each call gets its own default limits, so one document's reading does not use up
        // another's allowance.
        info.extract(file_path, text, DocumentLimits());
        return text;
    } catch (const std::exception &failure) {
        // Whatever was collected is dropped: nothing of a failed file is shown.
        return translate(info.error_key, {failure_description(failure)}).toStdString();
    }
}

}  // namespace

QString document_text(DocumentKind kind, const QString &file_path, DocumentTextUse use)
{
    return utf16_of(document_text_of(kind, file_path, use));
}

QByteArray document_text_utf8(DocumentKind kind, const QString &file_path, DocumentTextUse use)
{
    const std::string text = document_text_of(kind, file_path, use);
    // Copies the bytes, as text ends with this call; passing the size keeps any null byte inside
    // the text from cutting it short.
    return QByteArray(text.data(), qsizetype(text.size()));
}
