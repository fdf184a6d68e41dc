#include "backup/backup_layout.h"

#include "backup/timestamp_folders.h"
#include "base/folder_id.h"
#include "base/join_path.h"
#include "base/source_walk.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 SECOND_NS = 1'000'000'000;
// FAT keeps even seconds.
constexpr qint64 COARSE_NS = 2 * SECOND_NS;

[[noreturn]] void throw_listing_failure(const QString &folder, int error)
{
    throw std::runtime_error(
        ("Cannot list '" + folder + "': " + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

// The lexical absolute form: "." and ".." resolved without following links.
QStringList absolute_components(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path)).split(u'/', Qt::SkipEmptyParts);
}

struct PendingFolder {
    QByteArray path;
    QString relative;  // empty for the timestamp folder itself
};

// One timestamp folder, without recursion (the tree is outside input). Each file whose
// relative path is still open is judged by its newest copy, this one, and closed.
void judge_copies_in(const QString &run_folder, QHash<QString, FileState> &open, QHash<QString, QString> &current,
                     const FileTimeResolution &resolution, qint64 tick_ns, const std::function<bool()> &stopped)
{
    QList<PendingFolder> pending{{QFile::encodeName(run_folder), QString()}};
    while (!pending.isEmpty() && !open.isEmpty()) {
        if (stopped())
            return;
        const PendingFolder folder = pending.takeLast();
        DIR *listing = ::opendir(folder.path.constData());
        if (!listing)
            continue;
        const int folder_fd = ::dirfd(listing);
        while (const dirent *entry = ::readdir(listing)) {
            const char *raw = entry->d_name;
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
                continue;
            const QString name = decode_file_name(raw);
            const QString relative = folder.relative.isEmpty() ? name : folder.relative + u'/' + name;
            struct stat info;
            const bool unknown = entry->d_type == DT_UNKNOWN;
            if (entry->d_type == DT_DIR
                || (unknown && ::fstatat(folder_fd, raw, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))) {
                pending.append({folder.path + '/' + raw, relative});
                continue;
            }
            const auto wanted = open.find(relative);
            if (wanted == open.end())
                continue;
            // A link is no copy, whatever it leads to (the source file itself, say).
            if (::fstatat(folder_fd, raw, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
                && info.st_size == wanted->size
                && same_file_time(wanted->mtime_ns, timespec_ns(info.st_mtim), resolution)) {
                // The copy got its time as it was made: a write within that tick may not show.
                const bool check = within_tick(wanted->mtime_ns, timespec_ns(info.st_ctim), tick_ns);
                current.insert(relative, check ? QFile::decodeName(folder.path + '/' + raw) : QString());
            }
            open.erase(wanted);
        }
        ::closedir(listing);
    }
}

// Whether folder, links followed, is the source folder or lies inside it, not within the
// backup folder (which may itself lie inside the source): then its files are the
// source's own. Walks up by "..", one folder open at a time, to the root.
bool inside_source(const QString &folder, const FolderId &source, const FolderId &backup)
{
    // O_PATH needs no permission to read the folder itself. If this or a later step fails, the
    // answer is false and the run is judged like any other.
    int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat info;
    bool known = fd >= 0 && ::fstat(fd, &info) == 0;
    bool inside = false;
    // The backup folder is tested before the source at each level. With source /s and backup /s/b,
    // the run /s/b/r stops at b and is not inside; a link to /s/docs climbs from docs to s and is.
    // Without that order of tests, every run of a backup kept in the source would be ignored.
    while (known && !backup.is(info)) {
        if (source.is(info)) {
            inside = true;
            break;
        }
        const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = parent;
        struct stat above;
        // The root is its own parent.
        known = fd >= 0 && ::fstat(fd, &above) == 0 && (above.st_dev != info.st_dev || above.st_ino != info.st_ino);
        info = above;
    }
    if (fd >= 0)
        ::close(fd);
    return inside;
}

}  // namespace

QStringList folder_names_newest_first(const QString &backup_folder)
{
    DIR *listing = ::opendir(QFile::encodeName(backup_folder).constData());
    if (!listing)
        throw_listing_failure(backup_folder, errno);
    const int folder_fd = ::dirfd(listing);
    QByteArrayList names;
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared again after each entry, because a failed fstatat, on a dangling link for instance,
    // would otherwise pass for a listing error.
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const char *raw = entry->d_name;
        struct stat info;
        // A link counts when it leads to a folder.
        if (std::strcmp(raw, ".") != 0 && std::strcmp(raw, "..") != 0
            && (entry->d_type == DT_DIR
                || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && ::fstatat(folder_fd, raw, &info, 0) == 0
                    && S_ISDIR(info.st_mode))))
            names.append(QByteArray(raw));
        errno = 0;
    }
    // Saved first, as closedir may change errno.
    const int read_error = errno;
    ::closedir(listing);
    if (read_error != 0)
        throw_listing_failure(backup_folder, read_error);
    // UTF-8 bytes sort in code point order, which QString's UTF-16 order is not.
    std::sort(names.begin(), names.end(), std::greater<QByteArray>());
    QStringList decoded;
    decoded.reserve(names.size());
    for (const QByteArray &name : std::as_const(names))
        decoded.append(QFile::decodeName(name));
    return decoded;
}

QString folder_display_text(QString folder_name) { return folder_name.replace(u'_', u' ').replace(u'-', u'/'); }

QString relative_folder(const QString &folder, const QString &source_folder)
{
    const QStringList target = absolute_components(folder);
    const QStringList start = absolute_components(source_folder);
    // For folder /a/b/d and source /a/c one component is shared, so c gives one ".." and the
    // result is "../b/d".
    qsizetype common = 0;
    while (common < target.size() && common < start.size() && target[common] == start[common])
        ++common;
    QStringList parts;
    for (qsizetype i = common; i < start.size(); ++i)
        parts << QStringLiteral("..");
    parts << target.mid(common);
    return parts.isEmpty() ? QStringLiteral(".") : parts.join(u'/');
}

QString copy_folder(const QString &run_folder, const QString &source_folder, const QString &folder)
{
    return join_path(run_folder, relative_folder(folder, source_folder));
}

QList<FileVersion> file_versions(const QString &backup_folder, const QString &source_folder, const QString &file_path)
{
    QList<FileVersion> versions;
    // Tested first because listing a missing folder throws, while a missing backup folder simply
    // means no versions.
    if (!QFileInfo::exists(backup_folder))
        return versions;
    const QStringList names = folder_names_newest_first(backup_folder);
    const QFileInfo file(file_path);
    const QString relative = relative_folder(file.dir().path(), source_folder);
    for (const QString &name : names) {
        const QString copy = join_path(join_path(join_path(backup_folder, name), relative), file.fileName());
        if (QFileInfo::exists(copy))
            versions.append({copy, folder_display_text(name)});
    }
    return versions;
}

bool same_file_time(qint64 source_ns, qint64 copy_ns, const FileTimeResolution &resolution)
{
    // Times match when they differ by less than the step: with 100 ns, 1234567 and 1234500 match,
    // and with 1 ns only equal times do. A source time of 7.3 s and a copy at exactly 6 s match
    // through the 2 s allowance, unless the file system is known to be exact. The lower bound of 1
    // lets equal times match even for a step of 0.
    qint64 resolution_ns = resolution.step_ns;
    if (!resolution.exact && copy_ns % SECOND_NS == 0 && source_ns % SECOND_NS != 0)
        resolution_ns = std::max(resolution_ns, COARSE_NS);
    const qint64 difference = source_ns > copy_ns ? source_ns - copy_ns : copy_ns - source_ns;
    return difference < std::max<qint64>(resolution_ns, 1);
}

QHash<QString, QString> current_copies(const QString &source_folder, const QString &backup_folder,
                                       const QHash<QString, FileState> &files, qint64 tick_ns,
                                       const std::function<bool()> &stopped)
{
    QHash<QString, QString> current;
    if (files.isEmpty() || !QFile::exists(backup_folder))
        return current;
    const QStringList all = list_timestamp_folders(backup_folder);
    // Only what the clean-up after the next run keeps: a file left unrecorded leads to a
    // run, and a copy in a folder its clean-up removes would be gone after it. A file whose
    // newest copy lies there is copied once more instead.
    const QStringList oldest_first = all.mid(folders_removed_by_cleanup(all.size(), 1));
    const FileTimeResolution resolution = file_time_resolution(backup_folder);
    const FolderId source = folder_id(source_folder);
    const FolderId backup = folder_id(backup_folder);
    QHash<QString, FileState> open = files;
    for (auto run = oldest_first.crbegin(); run != oldest_first.crend() && !open.isEmpty(); ++run) {
        // A link named like a run, or the source folder itself named so, copies nothing.
        if (!inside_source(*run, source, backup))
            judge_copies_in(*run, open, current, resolution, tick_ns, stopped);
        if (stopped())
            return {};
    }
    return current;
}
