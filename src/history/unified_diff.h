#pragma once

#include "history/diff_text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The unified diff of two valid UTF-8 texts as the comparison shows it:
// "--- first_label", "+++ second_label", then sections with three lines of
// context. Lines end at LF, CR, CRLF, VT, FF, U+001C, U+001D, U+001E, U+0085,
// U+2028 and U+2029 and keep their ends. Empty when the texts have the same
// lines. The result keeps both texts alive and shows their long lines in place.
DiffText unified_diff(const QByteArray &first_text, const QByteArray &second_text, QByteArrayView first_label,
                      QByteArrayView second_label);

// The same for texts held as QString.
QString unified_diff_text(const QString &first_text, const QString &second_text, const QString &first_label,
                          const QString &second_label);

// Lines split as the diff splits them, each keeping its end. Text without a
// final end gives a last line without one; empty text gives no lines.
QStringList split_lines_keep_ends(const QString &text);
