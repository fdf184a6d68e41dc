#include "version_browser.h"

#include "source_walk.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

[[noreturn]] void throw_listing_failure(const QString &folder, int error)
{
    throw std::runtime_error(
        ("Cannot list '" + folder + "': " + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

// Every entry name of folder, dot-files included, as the bytes the system gives.
// Throws when the folder cannot be listed: QDir would answer an empty list instead.
QByteArrayList entry_names(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw_listing_failure(folder, errno);
    QByteArrayList names;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
        errno = 0;
    }
    const int read_error = errno;
    ::closedir(dir);
    if (read_error != 0)
        throw_listing_failure(folder, read_error);
    return names;
}

// The lexical absolute form: "." and ".." resolved without following links.
QStringList absolute_components(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path)).split(u'/', Qt::SkipEmptyParts);
}

// folder relative to base: "." for base itself, leading ".." when folder lies outside it.
QString relative_folder(const QString &folder, const QString &base)
{
    const QStringList target = absolute_components(folder);
    const QStringList start = absolute_components(base);
    qsizetype common = 0;
    while (common < target.size() && common < start.size() && target[common] == start[common])
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < start.size(); ++i)
        parts << QStringLiteral("..");
    parts << target.mid(common);
    return parts.isEmpty() ? QStringLiteral(".") : parts.join(u'/');
}

QString display_text(QString folder_name) { return folder_name.replace(u'_', u' ').replace(u'-', u'/'); }

}  // namespace

void VersionBrowser::load_versions()
{
    versions.clear();
    version_list->clear();
    const QFileInfo file(file_path);
    const QString base_name = file.fileName();

    if (QFileInfo::exists(backup_folder)) {
        QByteArrayList names = entry_names(backup_folder);
        // UTF-8 bytes sort in code point order, which QString's UTF-16 order is not.
        std::sort(names.begin(), names.end(), std::greater<QByteArray>());
        const QString relative = relative_folder(file.dir().path(), source_folder);
        for (const QByteArray &encoded : names) {
            const QString name = QFile::decodeName(encoded);
            const QString folder = join_path(backup_folder, name);
            if (!QFileInfo(folder).isDir())
                continue;
            // Not normalised: a file directly in the source folder gives ".../<name>/./<file>".
            const QString copy = join_path(join_path(folder, relative), base_name);
            if (!QFileInfo::exists(copy))
                continue;
            versions.append(VersionEntry{copy, display_text(name)});
            version_list->addItem(versions.last().timestamp);
        }
    }

    if (!versions.isEmpty()) {
        version_list->setCurrentRow(0);
        show_version(version_list->currentItem(), nullptr);
    }
}
