#include "presentation_reader.h"

#include "zip_package.h"

#include <vector>

namespace {

bool is_drawing(const QXmlStreamReader &xml, const char *name)
{
    return is_element(xml, ooxml::drawing, QLatin1String(name));
}

bool is_presentation(const QXmlStreamReader &xml, const char *name)
{
    return is_element(xml, ooxml::presentation, QLatin1String(name));
}

// The text paragraph the reader stands on: its runs and fields (a slide
// number, a date) joined, a line break as a line feed.
QString read_drawing_paragraph(QXmlStreamReader &xml)
{
    QString text;
    while (xml.readNextStartElement()) {
        if (is_drawing(xml, "r") || is_drawing(xml, "fld")) {
            while (read_next_child(xml, ooxml::drawing, QLatin1String("t")))
                text += xml.readElementText();
        } else {
            if (is_drawing(xml, "br"))
                text += QLatin1Char('\n');
            xml.skipCurrentElement();
        }
    }
    return text;
}

// The text of the shape element the reader stands on; empty without a text body.
QString read_shape_text(QXmlStreamReader &xml)
{
    QStringList paragraphs;
    while (read_next_child(xml, ooxml::presentation, QLatin1String("txBody")))
        while (read_next_child(xml, ooxml::drawing, QLatin1String("p")))
            paragraphs.append(read_drawing_paragraph(xml));
    return paragraphs.join(QLatin1Char('\n'));
}

// The shapes of a shape tree, and of the fallback of alternative content
// standing in it (the other choice holds the same shapes once more). Nesting
// comes from the file, so it is followed with a stack of its own, not by recursion.
void read_shape_tree(const ZipPackage &package, QXmlStreamReader &xml, QStringList &texts)
{
    std::vector<bool> in_alternatives{false};  // one entry per open level: shape tree or AlternateContent
    while (!in_alternatives.empty()) {
        if (!xml.readNextStartElement()) {
            in_alternatives.pop_back();
        } else if (in_alternatives.back()) {
            if (is_element(xml, ooxml::markup_compatibility, QLatin1String("Fallback")))
                in_alternatives.push_back(false);
            else
                xml.skipCurrentElement();
        } else if (is_presentation(xml, "sp")) {
            texts.append(read_shape_text(xml));
            package.count_text(texts.last().size() + 1);
        } else if (is_element(xml, ooxml::markup_compatibility, QLatin1String("AlternateContent"))) {
            in_alternatives.push_back(true);
        } else {
            xml.skipCurrentElement();  // pictures, frames (tables, charts), connectors, groups
        }
    }
}

QStringList read_slide(const ZipPackage &package, const QString &slide_part)
{
    XmlPart part(package, slide_part);
    part.enter_root(ooxml::presentation, QLatin1String("sld"), "slide");
    QXmlStreamReader &xml = part.xml();
    QStringList texts;
    while (read_next_child(xml, ooxml::presentation, QLatin1String("cSld")))
        while (read_next_child(xml, ooxml::presentation, QLatin1String("spTree")))
            read_shape_tree(package, xml, texts);
    part.finish();
    return texts;
}

// The relationship ids of the slides in presentation order.
QStringList read_slide_list(const ZipPackage &package, const QString &presentation_part)
{
    XmlPart part(package, presentation_part);
    part.enter_root(ooxml::presentation, QLatin1String("presentation"), "PowerPoint presentation");
    QXmlStreamReader &xml = part.xml();
    QStringList ids;
    while (read_next_child(xml, ooxml::presentation, QLatin1String("sldIdLst")))
        while (read_next_child(xml, ooxml::presentation, QLatin1String("sldId"))) {
            ids.append(schema_attribute(xml, ooxml::relationships, QLatin1String("id")));
            xml.skipCurrentElement();
        }
    part.finish();
    return ids;
}

}  // namespace

QList<QStringList> read_presentation_slide_texts(const QString &path)
{
    const ZipPackage package(path);
    const QString presentation_part = package.main_part();
    const QStringList slide_ids = read_slide_list(package, presentation_part);
    const QVector<Relationship> relationships = package.relationships(presentation_part);
    QList<QStringList> slides;
    for (const QString &id : slide_ids) {
        const QString slide_part = relationship_target_of_id(relationships, id);
        if (slide_part.isEmpty())
            package.fail("no part for slide " + QString::number(slides.size() + 1));
        package.count_text(16);  // the slide's banner
        slides.append(read_slide(package, slide_part));
    }
    return slides;
}
