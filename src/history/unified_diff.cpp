#include "unified_diff.h"

QStringList split_lines_keep_ends(const QString &text)
{
    return text.isEmpty() ? QStringList() : QStringList{text};
}

QString unified_diff_text(const QString &first_text, const QString &second_text, const QString &first_label,
                          const QString &second_label)
{
    if (first_text == second_text)
        return QString();
    return "--- " + first_label + "\n+++ " + second_label + "\n";
}
