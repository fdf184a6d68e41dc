#include "word_document_reader.h"

#include "zip_package.h"

namespace {

// Elements of a paragraph whose content is not its text: properties (tab stops
// would read as tabs), tracked deletions and moves away, drawings and objects
// (their text boxes hold paragraphs of their own), phonetic guides.
bool is_skipped_in_paragraph(QStringView name)
{
    static const QStringList skipped = {"pPr", "rPr", "del", "moveFrom", "drawing", "pict", "object", "rt"};
    return skipped.contains(name);
}

// The character an empty element stands for; null for all others.
QChar character_of(const QXmlStreamReader &xml)
{
    const QStringView name = xml.name();
    // A symbol-font character is stored only as its code (mostly in the private
    // use area); keeping that code makes a changed symbol show in a comparison.
    if (name == QLatin1String("sym"))
        return QChar(schema_attribute(xml, ooxml::wordprocessing, QLatin1String("char")).toUShort(nullptr, 16));
    if (name == QLatin1String("tab") || name == QLatin1String("ptab"))
        return QLatin1Char('\t');
    if (name == QLatin1String("br") || name == QLatin1String("cr"))
        return QLatin1Char('\n');
    if (name == QLatin1String("noBreakHyphen"))
        return QLatin1Char('-');
    return QChar();
}

// The paragraph the reader stands on; ends on its end element.
QString read_paragraph_text(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (ooxml::wordprocessing.matches(xml.namespaceUri())) {
            if (name == QLatin1String("t")) {
                text += xml.readElementText();
                continue;
            }
            const QChar character = character_of(xml);
            if (!character.isNull())
                text += character;
            if (!character.isNull() || is_skipped_in_paragraph(name)) {
                xml.skipCurrentElement();
                continue;
            }
        } else if (ooxml::markup_compatibility.matches(xml.namespaceUri()) && name == QLatin1String("Choice")) {
            // Alternative content holds the same thing twice; the fallback is read.
            xml.skipCurrentElement();
            continue;
        }
        ++depth;  // hyperlinks, insertions, fields, inline content controls, runs...
    }
    return text;
}

}  // namespace

QStringList read_document_paragraphs(const QString &path)
{
    const ZipPackage package(path);
    XmlPart part(package, package.main_part());
    part.enter_root(ooxml::wordprocessing, QLatin1String("document"), "Word document");
    QXmlStreamReader &xml = part.xml();
    QStringList paragraphs;
    // Only paragraphs standing directly in the body: not those of tables or content controls.
    while (read_next_child(xml, ooxml::wordprocessing, QLatin1String("body")))
        while (read_next_child(xml, ooxml::wordprocessing, QLatin1String("p"))) {
            paragraphs.append(read_paragraph_text(xml));
            package.count_text(paragraphs.last().size() + 1);
        }
    part.finish();
    return paragraphs;
}
