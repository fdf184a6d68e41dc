/*
 * Turns a unified diff into a plain listing in one pass, choosing each line's wording by its first
 * character. The overloads without a language code read the current language once and pass it on.
 * Each section's location comes from the function passed in, which gets the whole "@@" line.
 */
#include "history/simple_view.h"

#include "base/unicode_space.h"
#include "i18n/translations.h"

#include <QStringList>

QString convert_to_simple_view(const QString &diff_text) { return convert_to_simple_view(diff_text, Language.get()); }

QString convert_to_simple_view(const QString &diff_text, const QString &code,
                               QString (*section_location)(const QString &header_line, const QString &code))
{
    if (diff_text.isEmpty())
        return translate_in(code, "no_differences");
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
            // The leading line feed puts an empty line above each banner, the first one included.
            output << u'\n' + banner << translate_in(code, "changes_in_section", {section_location(line, code)})
                   << banner;
        } else if (line.startsWith(u'+')) {
            output << translate_in(code, "added", {line.mid(1)});
        } else if (line.startsWith(u'-')) {
            output << translate_in(code, "removed", {line.mid(1)});
        } else if (line.startsWith(u' ')) {
            output << translate_in(code, "same", {line.mid(1)});
        }
        // Anything else is the empty line that follows a section line ending
        // in a line feed.
    }
    // A diff holding nothing but file headers also ends here with an empty list.
    return output.isEmpty() ? translate_in(code, "no_differences") : output.join(u'\n');
}

QString parse_section_header(const QString &header_line) { return parse_section_header(header_line, Language.get()); }

QString parse_section_header(const QString &header_line, const QString &code)
{
    const qsizetype open = header_line.indexOf(u"@@");
    if (open < 0)
        return translate_in(code, "unknown_section");
    const qsizetype close = header_line.indexOf(u"@@", open + 2);
    // For "@@ -12,5 +12,7 @@" open is 0 and close is 15, so the trimmed range is "-12,5 +12,7" and
    // the result "Line -12,5", minus sign kept. Without a closing "@@" the rest of the line is
    // taken.
    const QString range = strip_unicode_space(header_line.mid(open + 2, close < 0 ? -1 : close - open - 2));
    const qsizetype blank = range.indexOf(u' ');
    if (blank < 0)
        return translate_in(code, "unknown_section");
    return QStringLiteral("Line ") + range.left(blank);
}
