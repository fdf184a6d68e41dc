#include "document_text.h"

#include "file_read_error.h"
#include "presentation_reader.h"
#include "reader_availability.h"
#include "translations.h"
#include "unicode_space.h"
#include "word_document_reader.h"
#include "workbook_reader.h"

#include <QStringList>

namespace {

QString workbook_text(const QString &path)
{
    QStringList pieces;
    for (const WorkbookSheet &sheet : read_workbook_sheets(path))
        pieces << "=== Sheet: " + sheet.name + " ===\n" << sheet.text << QStringLiteral("\n\n");
    return pieces.join(QString());
}

QString word_document_text(const QString &path)
{
    QStringList pieces;
    for (const QString &paragraph : read_document_paragraphs(path))
        if (!is_blank_text(paragraph))
            pieces << paragraph << QStringLiteral("\n");
    return pieces.join(QString());
}

QString presentation_text(const QString &path)
{
    QStringList pieces;
    int number = 0;
    for (const QStringList &shape_texts : read_presentation_slide_texts(path)) {
        pieces << "=== Slide " + QString::number(++number) + " ===\n";
        for (const QString &text : shape_texts)
            if (!is_blank_text(text))
                pieces << text << QStringLiteral("\n");
        pieces << QStringLiteral("\n");
    }
    return pieces.join(QString());
}

struct KindInfo {
    const bool *available;
    QString (*extract)(const QString &path);
    const char *error_key;
    const char *file_kind;    // "Excel file"
    const char *files_kind;   // "Excel files"
    const char *reader_name;  // how the notes call the missing reader
};

const KindInfo &info_of(DocumentKind kind)
{
    static const KindInfo workbook{&XLSX_AVAILABLE, workbook_text, "error_reading_excel",
                                   "Excel file", "Excel files", "The Excel (.xlsx) reader"};
    static const KindInfo document{&DOCX_AVAILABLE, word_document_text, "error_reading_docx",
                                   "Word document", "Word documents", "The Word (.docx) reader"};
    static const KindInfo presentation{&PPTX_AVAILABLE, presentation_text, "error_reading_pptx",
                                       "PowerPoint presentation", "PowerPoint presentations",
                                       "The PowerPoint (.pptx) reader"};
    switch (kind) {
    case DocumentKind::Workbook:
        return workbook;
    case DocumentKind::WordDocument:
        return document;
    case DocumentKind::Presentation:
        break;
    }
    return presentation;
}

QString missing_reader_note(const KindInfo &info, DocumentTextUse use)
{
    const QString reader = QLatin1String(info.reader_name);
    if (use == DocumentTextUse::Preview)
        return translate("unsupported_format") + "\n\nNote: " + reader + " is required to read " +
               QLatin1String(info.files_kind) + ".";
    return QLatin1String(info.file_kind) + ": " + reader + " is required to read the content";
}

}  // namespace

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

QString document_text(DocumentKind kind, const QString &file_path, DocumentTextUse use)
{
    const KindInfo &info = info_of(kind);
    if (!*info.available)
        return missing_reader_note(info, use);
    try {
        return info.extract(file_path);
    } catch (const std::exception &failure) {
        // Whatever was collected is dropped: nothing of a failed file is shown.
        return translate(info.error_key, {failure_description(failure)});
    }
}

bool is_blank_text(const QString &text) { return strip_unicode_space(text).isEmpty(); }
