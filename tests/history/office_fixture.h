#pragma once

// Small office files built by the tests themselves: exactly the structures a
// test names, written with libzip.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtTest>

#include "support/test_files.h"

#include <zip.h>

using ZipEntries = QList<QPair<QString, QByteArray>>;

// Entries are stored uncompressed when `stored`, so a test can damage their bytes in place.
inline void write_zip(const QString &path, const ZipEntries &entries, bool stored = false)
{
    // QVERIFY and QCOMPARE return from this function only, so after a failed check here the
    // calling test is marked as failed but still runs on.
    int error = 0;
    // ZIP_TRUNCATE makes libzip ignore what an existing file at this path holds, so a fixture
    // never mixes with entries from an earlier run.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY2(archive, "cannot create fixture archive");
    for (const auto &entry : entries) {
        // The buffers of `entries` outlive zip_close, which reads them.
        zip_source_t *source = zip_source_buffer(archive, entry.second.constData(), entry.second.size(), 0);
        QVERIFY(source);
        // Once the entry is added the archive owns the source, so it is not freed here. The flag
        // stores the name as UTF-8.
        const zip_int64_t index = zip_file_add(archive, entry.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        // A failed add returns a negative index, which has to be ruled out before the cast to
        // unsigned below.
        QVERIFY(index >= 0);
        if (stored)
            QCOMPARE(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
    }
    QVERIFY2(zip_close(archive) == 0, zip_strerror(archive));
}

inline QByteArray xml_part(const QString &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body.toUtf8();
}

inline QByteArray relationships_part(const QStringList &relationships)
{
    return xml_part("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    + relationships.join(QString()) + "</Relationships>");
}

// The type is just the last segment of the URI: "styles" becomes ".../relationships/styles". A
// target may be relative to the folder of the part that owns the relationships, or start with a
// slash and count from the package root.
inline QString relationship(const QString &id, const QString &type, const QString &target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           + type + "\" Target=\"" + target + "\"/>";
}

// Tests bind these URIs to prefixes of their own choice to check that elements are matched by
// namespace and not by prefix.
const QString SPREADSHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QString WORD_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const QString PRESENTATION_NS = "http://schemas.openxmlformats.org/presentationml/2006/main";
const QString DRAWING_NS = "http://schemas.openxmlformats.org/drawingml/2006/main";
// Namespace of the r:id attributes inside the parts, which is not the one that the relationship
// files themselves use.
const QString RELATIONSHIPS_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Text escaped for an attribute value; tabs and line ends as character
// references, which a parser keeps, where it would read them as blanks.
inline QString attribute_value(const QString &text)
{
    return text.toHtmlEscaped().replace("\t", "&#9;").replace("\n", "&#10;").replace("\r", "&#13;");
}

struct FixtureSheet {
    QString name;
    QString sheet_data;  // the rows inside <sheetData>
    // Goes into the state attribute as it stands; "hidden" makes a hidden sheet.
    QString state = "visible";
};

// A workbook with the given sheets (parts xl/worksheets/sheet<n>.xml), shared
// string items and cell formats. An empty sheet_data of "-" leaves the sheet's part out.
inline void write_workbook(const QString &path, const QList<FixtureSheet> &sheets, const QString &shared_items = {},
                           const QString &styles = {}, const QString &workbook_properties = {})
{
    QString sheet_list;
    QStringList workbook_relationships;
    ZipEntries entries{
        {"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "xl/workbook.xml")})}};
    for (int i = 0; i < sheets.size(); ++i) {
        const QString id = "rId" + QString::number(i + 10);
        const QString part = "worksheets/sheet" + QString::number(i + 1) + ".xml";
        sheet_list += "<sheet name=\"" + attribute_value(sheets[i].name) + "\" sheetId=\"" + QString::number(i + 1)
                      + "\" state=\"" + sheets[i].state + "\" r:id=\"" + id + "\"/>";
        workbook_relationships << relationship(id, "worksheet", part);
        if (sheets[i].sheet_data != "-")
            entries.append({"xl/" + part, xml_part("<worksheet xmlns=\"" + SPREADSHEET_NS + "\"><sheetData>"
                                                   + sheets[i].sheet_data + "</sheetData></worksheet>")});
    }
    if (!shared_items.isEmpty()) {
        workbook_relationships << relationship("rId2", "sharedStrings", "sharedStrings.xml");
        entries.append(
            {"xl/sharedStrings.xml", xml_part("<sst xmlns=\"" + SPREADSHEET_NS + "\">" + shared_items + "</sst>")});
    }
    if (!styles.isEmpty()) {
        workbook_relationships << relationship("rId3", "styles", "styles.xml");
        entries.append(
            {"xl/styles.xml", xml_part("<styleSheet xmlns=\"" + SPREADSHEET_NS + "\">" + styles + "</styleSheet>")});
    }
    entries.append({"xl/_rels/workbook.xml.rels", relationships_part(workbook_relationships)});
    entries.append(
        {"xl/workbook.xml", xml_part("<workbook xmlns=\"" + SPREADSHEET_NS + "\" xmlns:r=\"" + RELATIONSHIPS_NS + "\">"
                                     + workbook_properties + "<sheets>" + sheet_list + "</sheets></workbook>")});
    write_zip(path, entries);
}

// A document whose main part (found through the package relationships, at a
// name other than the usual one) holds `body` inside <w:body>.
inline void write_document(const QString &path, const QString &body)
{
    write_zip(path, {{"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "/word/main.xml")})},
                     {"word/main.xml",
                      xml_part("<w:document xmlns:w=\"" + WORD_NS + "\" xmlns:r=\"" + RELATIONSHIPS_NS
                               + "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
                                 " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:a=\""
                               + DRAWING_NS + "\"><w:body>" + body + "<w:sectPr/></w:body></w:document>")}});
}

// A presentation whose slides hold the given shape trees, listed in the order
// given while their parts are named in reverse (slide1.xml is the last slide).
inline void write_presentation(const QString &path, const QStringList &shape_trees)
{
    QString slide_list;
    QStringList slide_relationships;
    ZipEntries entries{
        {"_rels/.rels", relationships_part({relationship("rId1", "officeDocument", "ppt/presentation.xml")})}};
    for (int i = 0; i < shape_trees.size(); ++i) {
        const QString id = "rId" + QString::number(100 + i);
        // With three slides, i = 0 gives slide3.xml and i = 2 gives slide1.xml. A reader that went
        // by part names instead of the slide list would return the slides backwards.
        const QString part = "slides/slide" + QString::number(shape_trees.size() - i) + ".xml";
        // 256 is the lowest slide id that the format allows.
        slide_list += "<p:sldId id=\"" + QString::number(256 + i) + "\" r:id=\"" + id + "\"/>";
        slide_relationships << relationship(id, "slide", part);
        entries.append({"ppt/" + part, xml_part("<p:sld xmlns:p=\"" + PRESENTATION_NS + "\" xmlns:a=\"" + DRAWING_NS
                                                + "\" xmlns:r=\"" + RELATIONSHIPS_NS
                                                + "\"><p:cSld><p:spTree>"
                                                  "<p:nvGrpSpPr/><p:grpSpPr/>"
                                                + shape_trees[i] + "</p:spTree></p:cSld></p:sld>")});
    }
    entries.append({"ppt/_rels/presentation.xml.rels", relationships_part(slide_relationships)});
    entries.append({"ppt/presentation.xml",
                    xml_part("<p:presentation xmlns:p=\"" + PRESENTATION_NS + "\" xmlns:r=\"" + RELATIONSHIPS_NS
                             + "\"><p:sldIdLst>" + slide_list + "</p:sldIdLst></p:presentation>")});
    write_zip(path, entries);
}

// A text shape with the given paragraphs (each the inner XML of one <a:p>).
inline QString text_shape(const QStringList &paragraphs)
{
    // An empty list gives a text body without paragraphs.
    QString body;
    for (const QString &paragraph : paragraphs)
        body += "<a:p>" + paragraph + "</a:p>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Text\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr/>"
           "<p:txBody><a:bodyPr/>"
           + body + "</p:txBody></p:sp>";
}

// Spaces around the text are written without any marker, so a test can check that they survive.
inline QString run(const QString &text) { return "<a:r><a:rPr lang=\"en-US\"/><a:t>" + text + "</a:t></a:r>"; }
