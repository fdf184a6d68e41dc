#pragma once

#include <QIODevice>
#include <QString>
#include <QStringView>
#include <QVector>
#include <QXmlStreamReader>

#include <memory>

struct zip;

// What one extraction may expand or produce: a zip bomb or a sheet that makes
// millions of cells from a few bytes fails with a clear text instead of
// exhausting memory.
const qint64 MAX_PART_BYTES = qint64(256) << 20;
const qint64 MAX_TEXT_BYTES = qint64(256) << 20;

// One XML vocabulary of the office formats under its transitional and its
// strict namespace URI. Elements are matched by URI and local name, never by prefix.
struct Schema {
    const char *transitional;
    const char *strict;
    bool matches(QStringView uri) const;
};

namespace ooxml {
extern const Schema package_relationships;
extern const Schema relationships;  // r:id and friends
extern const Schema spreadsheet;
extern const Schema wordprocessing;
extern const Schema presentation;
extern const Schema drawing;
extern const Schema markup_compatibility;
}  // namespace ooxml

// True when the reader stands on a start element `name` of `schema`.
bool is_element(const QXmlStreamReader &xml, const Schema &schema, QLatin1String name);
// Moves to the next child of the current element that is `name` of `schema`,
// skipping the others; false once the current element has ended.
bool read_next_child(QXmlStreamReader &xml, const Schema &schema, QLatin1String name);
// An attribute without namespace, or one in `schema`'s namespace; empty when absent.
QString plain_attribute(const QXmlStreamReader &xml, QLatin1String name);
QString schema_attribute(const QXmlStreamReader &xml, const Schema &schema, QLatin1String name);

struct Relationship {
    QString id;
    // The last segment of the type URI for the office relationship types
    // ("worksheet", "officeDocument"), the whole URI for any other.
    QString type;
    // The part name the target resolves to (no leading "/"), or the raw target when external.
    QString target;
    bool external = false;
};

// The part that the first internal relationship matching `wanted` points to; empty when none.
template <typename Predicate>
QString relationship_target(const QVector<Relationship> &relationships, Predicate wanted)
{
    for (const Relationship &relationship : relationships)
        if (!relationship.external && wanted(relationship))
            return relationship.target;
    return QString();
}

inline QString relationship_target_of_type(const QVector<Relationship> &relationships, const char *type)
{
    return relationship_target(relationships, [&](const Relationship &r) { return r.type == QLatin1String(type); });
}

inline QString relationship_target_of_id(const QVector<Relationship> &relationships, const QString &id)
{
    return relationship_target(relationships, [&](const Relationship &r) { return r.id == id; });
}

// A zip package opened read-only for one call. Each reader call opens its own,
// so several files (or the same file) can be read at once on different threads.
class ZipPackage {
public:
    // Throws FileReadError: "Not a zip archive: /path/x.xlsx", "Cannot open ...".
    explicit ZipPackage(const QString &path);
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    const QString &path() const { return path_; }
    bool has_part(const QString &part) const;
    // Streams one part; throws "missing part word/document.xml in /path/x.docx".
    std::unique_ptr<QIODevice> open_part(const QString &part) const;
    // The relationships of a part ("" for the package itself), in stored order.
    // A part without a relationships part has none.
    QVector<Relationship> relationships(const QString &source_part) const;
    // The target of the package's officeDocument relationship.
    QString main_part() const;
    // Throws FileReadError with "<reason> in <path>".
    [[noreturn]] void fail(const QString &reason) const;
    // Counts `length` more units of extracted text; fails beyond MAX_TEXT_BYTES.
    void count_text(qint64 length) const;

private:
    qint64 locate(const QString &part) const;

    QString path_;
    zip *archive_ = nullptr;
    mutable qint64 text_bytes_ = 0;
};

// One XML part read as a stream. Every parse must end with finish(), which
// reads to the end (so damage anywhere in the part is seen) and throws the
// first read or XML error, naming the part and the file.
class XmlPart {
public:
    XmlPart(const ZipPackage &package, const QString &part);
    QXmlStreamReader &xml() { return xml_; }
    const ZipPackage &package() const { return package_; }
    const QString &name() const { return part_; }
    // Moves onto the root element; fails unless it is `name` of `schema`.
    void enter_root(const Schema &schema, QLatin1String name, const QString &expected_kind);
    void finish();
    [[noreturn]] void fail(const QString &reason) const;

private:
    const ZipPackage &package_;
    QString part_;
    std::unique_ptr<QIODevice> device_;
    QXmlStreamReader xml_;
};
