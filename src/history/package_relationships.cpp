/*
 * Locates the relationships part that belongs to a source part, reads its entries in stored order
 * and turns internal targets into part names counted from the package root. The main part is found
 * by running the same reader on the package itself and picking the officeDocument entry.
 */
#include "history/package_relationships.h"

#include "history/xml_part.h"
#include "history/zip_package.h"

#include <QDir>

namespace {

// "ppt/presentation.xml" gives "ppt/_rels/presentation.xml.rels". Without a slash lastIndexOf()
// returns -1, so the folder is empty and the result starts with "_rels/".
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
    // From "ppt/presentation.xml" the target "../docProps/app.xml" becomes
    // "/ppt/../docProps/app.xml", then "docProps/app.xml"; mid(1) drops the leading slash.
    return QDir::cleanPath(joined).mid(1);
}

// Both bases reduce to the same short name, so callers need only one comparison whichever base the
// file uses.
QString relationship_type_name(const QString &uri)
{
    for (const char *base : {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                             "http://purl.oclc.org/ooxml/officeDocument/relationships"}) {
        const QString prefix = QLatin1String(base) + "/";
        if (uri.startsWith(prefix))
            return uri.mid(prefix.size());
    }
    return uri;
}

}  // namespace

QVector<Relationship> read_relationships(const ZipPackage &package, const QString &source_part)
{
    const QString rels_part =
        source_part.isEmpty() ? QStringLiteral("_rels/.rels") : relationships_part_of(source_part);
    QVector<Relationship> result;
    // Absence means an empty list only for a named source part; the package's own relationships
    // part is opened without this test.
    if (!source_part.isEmpty() && !package.has_part(rels_part))
        return result;
    XmlPart part(package, rels_part);
    part.enter_root(Ns::PackageRelationships, "Relationships", "relationships part");
    while (part.next_start_element()) {
        if (part.is_start(Ns::PackageRelationships, "Relationship")) {
            const std::string_view id = part.attribute("Id");
            const std::string_view type = part.attribute("Type");
            const std::string_view target = part.attribute("Target");
            // The count includes the entry about to be added, so the limits are checked before its
            // texts are converted and stored.
            part.check_list_entry(size_t(result.size()) + 1, package.limits().list_entries, "relationship list",
                                  id.size() + type.size() + target.size());
            Relationship relationship;
            relationship.id = utf16_of(id);
            relationship.type = relationship_type_name(utf16_of(type));
            relationship.external = part.attribute("TargetMode") == "External";
            relationship.target =
                relationship.external ? utf16_of(target) : resolve_target(source_part, utf16_of(target));
            result.append(relationship);
        }
        part.skip_element();
    }
    part.finish();
    return result;
}

QString read_main_part(const ZipPackage &package)
{
    const QString part = relationship_target_of_type(read_relationships(package, QString()), "officeDocument");
    // The look-up passes over external entries, so a package whose only officeDocument entry is
    // external ends here too.
    if (part.isEmpty())
        package.fail("no main document part");
    return part;
}
