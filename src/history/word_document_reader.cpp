#include "history/word_document_reader.h"

#include "base/unicode_space.h"
#include "base/utf8_code_point.h"
#include "history/package_relationships.h"
#include "history/xml_part.h"
#include "history/zip_package.h"

#include <charconv>
#include <cstdint>

namespace {

// Elements of a paragraph whose content is not its text: properties (tab stops
// would read as tabs), tracked deletions and moves away, drawings and objects
// (their text boxes hold paragraphs of their own), phonetic guides.
bool is_skipped_in_paragraph(std::string_view name)
{
    for (const char *skipped : {"pPr", "rPr", "del", "moveFrom", "drawing", "pict", "object", "rt"})
        if (name == skipped)
            return true;
    return false;
}

// Adds the character an empty element of the document's vocabulary stands
// for; false for all other elements.
bool append_character_of(const XmlPart &part, std::string &text)
{
    const std::string_view name = part.local_name();
    // A symbol-font character is stored only as its code (mostly in the private
    // use area); keeping that code makes a changed symbol show in a comparison.
    if (name == "sym") {
        const std::string_view code = part.attribute(Ns::Wordprocessing, "char");
        std::uint16_t unit = 0;
        const auto result = std::from_chars(code.data(), code.data() + code.size(), unit, 16);
        if (result.ec == std::errc() && result.ptr == code.data() + code.size() && unit != 0)
            append_utf8(text, unit);
        return true;
    }
    if (name == "tab" || name == "ptab")
        text += '\t';
    else if (name == "br" || name == "cr")
        text += '\n';
    else if (name == "noBreakHyphen")
        text += '-';
    else
        return false;
    return true;
}

// The paragraph the reader stands on, into `text`; ends on its end element.
void read_paragraph_text(XmlPart &part, std::string &text)
{
    int depth = 1;
    while (depth > 0) {
        const XmlPart::Token token = part.next();
        if (token == XmlPart::Token::End)
            return;
        if (token == XmlPart::Token::EndElement) {
            --depth;
            continue;
        }
        if (token != XmlPart::Token::StartElement)
            continue;
        if (part.ns() == Ns::Wordprocessing) {
            if (part.local_name() == "t") {
                part.append_element_text(text);
                continue;
            }
            if (append_character_of(part, text) || is_skipped_in_paragraph(part.local_name())) {
                part.skip_element();
                continue;
            }
        } else if (part.is_start(Ns::MarkupCompatibility, "Choice")) {
            // Alternative content holds the same thing twice; the fallback is read.
            part.skip_element();
            continue;
        }
        ++depth;  // hyperlinks, insertions, fields, inline content controls, runs...
    }
}

}  // namespace

void read_document_text(const QString &path, std::string &out, const DocumentLimits &limits)
{
    const ZipPackage package(path, limits);
    const QString main_part = read_main_part(package);
    reserve_for_parts(out, package, {main_part});
    XmlPart part(package, main_part);
    part.enter_root(Ns::Wordprocessing, "document", "Word document");
    std::string paragraph;
    // Only paragraphs standing directly in the body: not those of tables or content controls.
    while (part.next_child(Ns::Wordprocessing, "body"))
        while (part.next_child(Ns::Wordprocessing, "p")) {
            paragraph.clear();
            read_paragraph_text(part, paragraph);
            if (is_blank_text(paragraph))
                continue;
            out += paragraph;
            out += '\n';
            package.check_text_size(qint64(out.size()));
        }
    part.finish();
}
