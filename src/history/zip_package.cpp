#include "zip_package.h"

#include "file_read_error.h"
#include "text_file.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <cstring>

bool Schema::matches(QStringView uri) const
{
    return uri == QLatin1String(transitional) || (strict && uri == QLatin1String(strict));
}

namespace ooxml {
const Schema package_relationships{"http://schemas.openxmlformats.org/package/2006/relationships", nullptr};
const Schema relationships{"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                           "http://purl.oclc.org/ooxml/officeDocument/relationships"};
const Schema spreadsheet{"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                         "http://purl.oclc.org/ooxml/spreadsheetml/main"};
const Schema wordprocessing{"http://schemas.openxmlformats.org/wordprocessingml/2006/main",
                            "http://purl.oclc.org/ooxml/wordprocessingml/main"};
const Schema presentation{"http://schemas.openxmlformats.org/presentationml/2006/main",
                          "http://purl.oclc.org/ooxml/presentationml/main"};
const Schema drawing{"http://schemas.openxmlformats.org/drawingml/2006/main",
                     "http://purl.oclc.org/ooxml/drawingml/main"};
const Schema markup_compatibility{"http://schemas.openxmlformats.org/markup-compatibility/2006", nullptr};
}  // namespace ooxml

bool is_element(const QXmlStreamReader &xml, const Schema &schema, QLatin1String name)
{
    return xml.isStartElement() && xml.name() == name && schema.matches(xml.namespaceUri());
}

bool read_next_child(QXmlStreamReader &xml, const Schema &schema, QLatin1String name)
{
    while (xml.readNextStartElement()) {
        if (is_element(xml, schema, name))
            return true;
        xml.skipCurrentElement();
    }
    return false;
}

// attributes() hands back a list by value: iterating it as const avoids a deep copy.
QString plain_attribute(const QXmlStreamReader &xml, QLatin1String name)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes)
        if (attribute.namespaceUri().isEmpty() && attribute.name() == name)
            return attribute.value().toString();
    return QString();
}

QString schema_attribute(const QXmlStreamReader &xml, const Schema &schema, QLatin1String name)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes)
        if (attribute.name() == name && schema.matches(attribute.namespaceUri()))
            return attribute.value().toString();
    return QString();
}

namespace {

QString zip_error_text(zip_error_t *error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

// Streams one entry; a read failure (a CRC or inflate error shows only while
// reading) is kept so the XML error can be replaced by the real cause.
class ZipEntryDevice : public QIODevice {
public:
    ZipEntryDevice(zip_file_t *file, const QString &part) : file_(file), part_(part)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ZipEntryDevice() override { zip_fclose(file_); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return ended_; }
    QString failure() const { return failure_; }

protected:
    qint64 readData(char *data, qint64 max_size) override
    {
        if (ended_)
            return -1;
        // One byte past the limit tells a part of exactly the limit from a larger one.
        const qint64 room = MAX_PART_BYTES + 1 - read_;
        const zip_int64_t count = zip_fread(file_, data, static_cast<zip_uint64_t>(std::min(max_size, room)));
        if (count < 0)
            failure_ = zip_error_text(zip_file_get_error(file_));
        if (count > 0)
            read_ += count;
        if (read_ > MAX_PART_BYTES)
            failure_ = "part " + part_ + " expands beyond the limit of " + QString::number(MAX_PART_BYTES >> 20) + " MiB";
        if (count <= 0 || !failure_.isEmpty())
            ended_ = true;
        return count < 0 || !failure_.isEmpty() ? -1 : count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *file_;
    QString part_;
    qint64 read_ = 0;
    bool ended_ = false;
    QString failure_;
};

QString relationships_part_of(const QString &source_part)
{
    const qsizetype slash = source_part.lastIndexOf(QLatin1Char('/'));
    return source_part.left(slash + 1) + "_rels/" + source_part.mid(slash + 1) + ".rels";
}

// A target is a URI relative to the source part's folder, or absolute from the
// package root. Percent escapes stay: locate() tries the name with and without them.
QString resolve_target(const QString &source_part, const QString &target)
{
    const QString folder = source_part.left(source_part.lastIndexOf(QLatin1Char('/')) + 1);
    const QString joined = target.startsWith(QLatin1Char('/')) ? target : "/" + folder + target;
    return QDir::cleanPath(joined).mid(1);
}

QString relationship_type_name(const QString &uri)
{
    for (const char *base : {ooxml::relationships.transitional, ooxml::relationships.strict}) {
        const QString prefix = QLatin1String(base) + "/";
        if (uri.startsWith(prefix))
            return uri.mid(prefix.size());
    }
    return uri;
}

}  // namespace

ZipPackage::ZipPackage(const QString &path) : path_(path)
{
    require_regular_file(path);
    int code = ZIP_ER_OK;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (archive_)
        return;
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zip_error_text(&error);
    zip_error_fini(&error);
    if (code == ZIP_ER_NOZIP)
        throw FileReadError("Not a zip archive: " + path);
    throw FileReadError("Cannot open " + path + ": " + text);
}

ZipPackage::~ZipPackage() { zip_discard(archive_); }

void ZipPackage::fail(const QString &reason) const { throw FileReadError(reason + " in " + path_); }

void ZipPackage::count_text(qint64 length) const
{
    text_bytes_ += length;
    if (text_bytes_ > MAX_TEXT_BYTES)
        fail("text beyond the limit of " + QString::number(MAX_TEXT_BYTES >> 20) + " MiB");
}

qint64 ZipPackage::locate(const QString &part) const
{
    // Writers differ: some store the entry under the escaped part name
    // ("sheet%201.xml"), others under the unescaped one ("sheet 1.xml").
    QByteArrayList names{part.toUtf8()};
    if (part.contains(QLatin1Char('%')))
        names.append(QByteArray::fromPercentEncoding(names.first()));
    for (const zip_flags_t flags : {zip_flags_t(0), zip_flags_t(ZIP_FL_NOCASE)})  // part names ignore case
        for (const QByteArray &name : names) {
            const zip_int64_t index = zip_name_locate(archive_, name.constData(), flags);
            if (index >= 0)
                return index;
        }
    return -1;
}

bool ZipPackage::has_part(const QString &part) const { return locate(part) >= 0; }

std::unique_ptr<QIODevice> ZipPackage::open_part(const QString &part) const
{
    const qint64 index = locate(part);
    if (index < 0)
        fail("missing part " + part);
    zip_file_t *file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        fail("cannot read part " + part + " (" + zip_error_text(zip_get_error(archive_)) + ")");
    return std::make_unique<ZipEntryDevice>(file, part);
}

QVector<Relationship> ZipPackage::relationships(const QString &source_part) const
{
    const QString rels_part =
        source_part.isEmpty() ? QStringLiteral("_rels/.rels") : relationships_part_of(source_part);
    QVector<Relationship> result;
    if (!source_part.isEmpty() && !has_part(rels_part))
        return result;
    XmlPart part(*this, rels_part);
    part.enter_root(ooxml::package_relationships, QLatin1String("Relationships"), "relationships part");
    QXmlStreamReader &xml = part.xml();
    while (xml.readNextStartElement()) {
        if (is_element(xml, ooxml::package_relationships, QLatin1String("Relationship"))) {
            Relationship relationship;
            relationship.id = plain_attribute(xml, QLatin1String("Id"));
            relationship.type = relationship_type_name(plain_attribute(xml, QLatin1String("Type")));
            relationship.external = plain_attribute(xml, QLatin1String("TargetMode")) == QLatin1String("External");
            const QString target = plain_attribute(xml, QLatin1String("Target"));
            relationship.target = relationship.external ? target : resolve_target(source_part, target);
            result.append(relationship);
        }
        xml.skipCurrentElement();
    }
    part.finish();
    return result;
}

QString ZipPackage::main_part() const
{
    const QString part = relationship_target_of_type(relationships(QString()), "officeDocument");
    if (part.isEmpty())
        fail("no main document part");
    return part;
}

XmlPart::XmlPart(const ZipPackage &package, const QString &part)
    : package_(package), part_(part), device_(package.open_part(part))
{
    xml_.setDevice(device_.get());
}

void XmlPart::fail(const QString &reason) const { package_.fail(reason); }

void XmlPart::enter_root(const Schema &schema, QLatin1String name, const QString &expected_kind)
{
    if (!xml_.readNextStartElement())
        finish();  // throws the XML or read error of an empty or broken part
    if (!is_element(xml_, schema, name))
        fail("part " + part_ + " is not a " + expected_kind);
}

void XmlPart::finish()
{
    while (!xml_.atEnd() && !xml_.hasError())
        xml_.readNext();
    const QString read_failure = static_cast<ZipEntryDevice *>(device_.get())->failure();
    if (!read_failure.isEmpty())
        fail("cannot read part " + part_ + " (" + read_failure + ")");
    if (xml_.hasError())
        fail("damaged part " + part_ + " (" + xml_.errorString() + " at line " + QString::number(xml_.lineNumber()) +
             ")");
}
