#pragma once

#include <QHash>
#include <QString>
#include <QVector>

class ZipPackage;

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

// The relationships of a part ("" for the package itself), in stored order.
// A part without a relationships part has none.
QVector<Relationship> read_relationships(const ZipPackage &package, const QString &source_part);
// The target of the package's officeDocument relationship.
QString read_main_part(const ZipPackage &package);
