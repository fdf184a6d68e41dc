/*
 * A bare QDialog: the constructor hands on only the parent and keeps no string.
 */
#include "file_comparison_dialog.h"

FileComparisonDialog::FileComparisonDialog(const QString &, const QString &, const QString &, const QString &,
                                           QWidget *parent)
    : QDialog(parent)
{
}

void FileComparisonDialog::update_language() {}
