#pragma once

#include <QString>
#include <QStringList>

// Lines split at LF, CR, CRLF, VT, FF, U+001C, U+001D, U+001E, U+0085, U+2028
// and U+2029, each line keeping its end. Text without a final end gives a last
// line without one; empty text gives no lines.
QStringList split_lines_keep_ends(const QString &text);

// The unified diff of two texts as the comparison shows it: "--- first_label",
// "+++ second_label", then sections with three lines of context. Empty when the
// texts have the same lines.
QString unified_diff_text(const QString &first_text, const QString &second_text, const QString &first_label,
                          const QString &second_label);
