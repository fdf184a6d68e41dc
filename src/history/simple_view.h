#pragma once

#include <QString>

// The location shown in a section's banner: "Line " and the first file's range
// of an "@@ -R1 +R2 @@" header, or the unknown_section text when the header
// cannot be read.
QString parse_section_header(const QString &header_line);
QString parse_section_header(const QString &header_line, const QString &code);

// The simple view of a diff text: every section under a banner naming where it
// starts (section_location of its header line), then each of its lines marked as
// added, removed or the same. The no_differences text when there is nothing to
// list. In the current language, or in that of code: a listing made off the GUI
// thread reads in one language even when the user switches while it is made.
QString convert_to_simple_view(const QString &diff_text);
QString convert_to_simple_view(const QString &diff_text, const QString &code,
                               QString (*section_location)(const QString &header_line,
                                                           const QString &code) = parse_section_header);
