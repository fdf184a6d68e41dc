#include "history/presentation_reader.h"

#include "base/unicode_space.h"
#include "history/package_relationships.h"
#include "history/xml_part.h"
#include "history/zip_package.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace {

// The text paragraph the reader stands on: its runs and fields (a slide
// number, a date) joined, a line break as a line feed.
void read_drawing_paragraph(XmlPart &part, std::string &text)
{
    while (part.next_start_element()) {
        if (part.is_start(Ns::Drawing, "r") || part.is_start(Ns::Drawing, "fld")) {
            while (part.next_child(Ns::Drawing, "t"))
                part.append_element_text(text);
        } else {
            if (part.is_start(Ns::Drawing, "br"))
                text += '\n';
            part.skip_element();
        }
    }
}

// The text of the shape element the reader stands on; empty without a text body.
void read_shape_text(XmlPart &part, std::string &text)
{
    bool first = true;
    while (part.next_child(Ns::Presentation, "txBody"))
        while (part.next_child(Ns::Drawing, "p")) {
            if (!first)
                text += '\n';
            first = false;
            read_drawing_paragraph(part, text);
        }
}

// The shapes of a shape tree, and of the fallback of alternative content
// standing in it (the other choice holds the same shapes once more). Nesting
// comes from the file, so it is followed with a stack of its own, not by recursion.
void read_shape_tree(XmlPart &part, std::string &out)
{
    std::vector<bool> in_alternatives{false};  // one entry per open level: shape tree or AlternateContent
    std::string text;
    while (!in_alternatives.empty()) {
        if (!part.next_start_element()) {
            in_alternatives.pop_back();
        } else if (in_alternatives.back()) {
            if (part.is_start(Ns::MarkupCompatibility, "Fallback"))
                in_alternatives.push_back(false);
            else
                part.skip_element();
        } else if (part.is_start(Ns::Presentation, "sp")) {
            text.clear();
            read_shape_text(part, text);
            if (!is_blank_text(text)) {
                out += text;
                out += '\n';
                part.package().check_text_size(qint64(out.size()));
            }
        } else if (part.is_start(Ns::MarkupCompatibility, "AlternateContent")) {
            in_alternatives.push_back(true);
        } else {
            part.skip_element();  // pictures, frames (tables, charts), connectors, groups
        }
    }
}

void read_slide(const ZipPackage &package, const QString &slide_part, std::string &out)
{
    XmlPart part(package, slide_part);
    part.enter_root(Ns::Presentation, "sld", "slide");
    while (part.next_child(Ns::Presentation, "cSld"))
        while (part.next_child(Ns::Presentation, "spTree"))
            read_shape_tree(part, out);
    part.finish();
}

// The relationship ids of the slides in presentation order.
QStringList read_slide_list(const ZipPackage &package, const QString &presentation_part)
{
    XmlPart part(package, presentation_part);
    part.enter_root(Ns::Presentation, "presentation", "PowerPoint presentation");
    QStringList ids;
    while (part.next_child(Ns::Presentation, "sldIdLst"))
        while (part.next_child(Ns::Presentation, "sldId")) {
            const std::string_view id = part.attribute(Ns::Relationships, "id");
            part.check_list_entry(size_t(ids.size()) + 1, package.limits().list_entries, "slide list", id.size());
            ids.append(utf16_of(id));
            part.skip_element();
        }
    part.finish();
    return ids;
}

}  // namespace

void read_presentation_text(const QString &path, std::string &out, const DocumentLimits &limits)
{
    const ZipPackage package(path, limits);
    const QString presentation_part = read_main_part(package);
    const QStringList slide_ids = read_slide_list(package, presentation_part);
    const QHash<QString, QString> part_of_id =
        relationship_targets_by_id(read_relationships(package, presentation_part));
    QStringList slide_parts;
    for (const QString &id : slide_ids)
        slide_parts.append(part_of_id.value(id));
    reserve_for_parts(out, package, slide_parts);
    int number = 0;
    for (const QString &id : slide_ids) {
        const QString slide_part = part_of_id.value(id);
        if (slide_part.isEmpty())
            package.fail("no part for slide " + QString::number(number + 1));
        out += "=== Slide " + std::to_string(++number) + " ===\n";
        read_slide(package, slide_part, out);
        out += '\n';
        package.check_text_size(qint64(out.size()));
    }
}
