#pragma once

#include <QDialog>
#include <QString>

// The versions of one source file: its copies in the backup folder.
class VersionBrowser : public QDialog {
    Q_OBJECT

public:
    VersionBrowser(const QString &file_path, const QString &backup_folder, const QString &source_folder);

    void update_language();
};
