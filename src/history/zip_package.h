#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <QStringList>

#include <memory>
#include <string>

struct zip;
struct zip_file;

// What one extraction may expand or produce: a zip bomb or a sheet that makes
// millions of cells from a few bytes fails with a clear text instead of
// exhausting memory.
const qint64 MAX_PART_BYTES = qint64(256) << 20;
const qint64 MAX_TEXT_BYTES = qint64(256) << 20;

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
template <typename Predicate> QString relationship_target(const QVector<Relationship> &relationships, Predicate wanted)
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

// The part each id points to (the first internal relationship of the id), for many look-ups.
inline QHash<QString, QString> relationship_targets_by_id(const QVector<Relationship> &relationships)
{
    QHash<QString, QString> targets;
    for (const Relationship &relationship : relationships)
        if (!relationship.external && !targets.contains(relationship.id))
            targets.insert(relationship.id, relationship.target);
    return targets;
}

class ZipPackage;

// Reserves room in `out` for the text of the given parts: as much as their
// XML, which is larger than its text, up to MAX_TEXT_BYTES. The text is then
// built in place without growing; pages reserved and not written cost nothing.
void reserve_for_parts(std::string &out, const ZipPackage &package, const QStringList &parts);

// One entry of a package, inflated as it is read, never beyond MAX_PART_BYTES.
class ZipEntry {
public:
    ZipEntry(zip_file *file, const QString &part);
    ~ZipEntry();
    ZipEntry(const ZipEntry &) = delete;
    ZipEntry &operator=(const ZipEntry &) = delete;
    // The bytes read, 0 at the end, -1 on a failure (then failure() tells it).
    // A CRC or inflate error shows only while reading.
    qint64 read(char *data, qint64 max_size);
    const QString &failure() const { return failure_; }

private:
    zip_file *file_;
    QString part_;
    qint64 read_ = 0;
    QString failure_;
};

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
    // The size a part inflates to as the archive records it (0 when unknown), to size buffers by.
    qint64 recorded_size(const QString &part) const;
    // Streams one part; throws "missing part word/document.xml in /path/x.docx".
    std::unique_ptr<ZipEntry> open_part(const QString &part) const;
    // The relationships of a part ("" for the package itself), in stored order.
    // A part without a relationships part has none.
    QVector<Relationship> relationships(const QString &source_part) const;
    // The target of the package's officeDocument relationship.
    QString main_part() const;
    // Throws FileReadError with "<reason> in <path>".
    [[noreturn]] void fail(const QString &reason) const;
    // Fails once a text of `size` bytes goes beyond MAX_TEXT_BYTES.
    void check_text_size(qint64 size) const;

private:
    qint64 locate(const QString &part) const;

    QString path_;
    zip *archive_ = nullptr;
};
