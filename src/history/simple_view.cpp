#include "simple_view.h"

#include "translations.h"
#include "unicode_space.h"

#include <QStringList>

QString convert_to_simple_view(const QString &diff_text, QString (*section_location)(const QString &header_line))
{
    if (diff_text.isEmpty())
        return translate("no_differences");
    const QString banner(60, u'=');
    QStringList output;
    bool in_sections = false;
    for (const QString &line : diff_text.split(u'\n')) {
        // Before the first section a line starting "---" or "+++" is a file
        // header; inside a section it is a removed "--" or added "++" line.
        if (!in_sections && (line.startsWith(u"---") || line.startsWith(u"+++")))
            continue;
        if (line.startsWith(u"@@")) {
            in_sections = true;
            output << u'\n' + banner << translate("changes_in_section", {section_location(line)}) << banner;
        } else if (line.startsWith(u'+')) {
            output << translate("added", {line.mid(1)});
        } else if (line.startsWith(u'-')) {
            output << translate("removed", {line.mid(1)});
        } else if (line.startsWith(u' ')) {
            output << translate("same", {line.mid(1)});
        }
        // Anything else is the empty line that follows a section line ending
        // in a line feed.
    }
    return output.isEmpty() ? translate("no_differences") : output.join(u'\n');
}

QString parse_section_header(const QString &header_line)
{
    const qsizetype open = header_line.indexOf(u"@@");
    if (open < 0)
        return translate("unknown_section");
    const qsizetype close = header_line.indexOf(u"@@", open + 2);
    const QString range =
        strip_unicode_space(header_line.mid(open + 2, close < 0 ? -1 : close - open - 2));
    const qsizetype blank = range.indexOf(u' ');
    if (blank < 0)
        return translate("unknown_section");
    return QStringLiteral("Line ") + range.left(blank);
}
