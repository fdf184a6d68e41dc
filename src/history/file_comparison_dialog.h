#pragma once

#include <QDialog>
#include <QString>

// Shows how two files differ, as the unified diff or as a simple listing.
class FileComparisonDialog : public QDialog {
    Q_OBJECT

public:
    FileComparisonDialog(const QString &file1, const QString &file2, const QString &version1 = QString(),
                         const QString &version2 = QString(), QWidget *parent = nullptr);

    // Re-texts title, buttons and header in the current language; never throws.
    void update_language();
};
