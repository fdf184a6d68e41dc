#include "base/source_walk.h"

#include "base/file_system_times.h"
#include "base/folder_id.h"
#include "base/join_path.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

FileStatus status_from(const struct stat &info)
{
    FileStatus status;
    status.ok = true;
    status.size = info.st_size;
    status.mtime_ns = timespec_ns(info.st_mtim);
    return status;
}

FileStatus status_from_errno()
{
    FileStatus status;
    status.error = QString::fromLocal8Bit(std::strerror(errno));
    return status;
}

std::function<int(const QString &)> &listing_hook()
{
    static std::function<int(const QString &)> hook;
    return hook;
}

// Whether raw, decoded, names the entry again: bytes that are not UTF-8 decode to
// replacement characters, a name nothing on disk answers to.
bool survives_decoding(const char *raw, const QString &name)
{
    for (const char *byte = raw; *byte; ++byte)
        if (static_cast<unsigned char>(*byte) >= 0x80)
            return QFile::encodeName(name) == raw;
    return true;
}

FileStatus unreachable_status(const QString &error, bool folder)
{
    FileStatus status;
    status.error = error;
    status.unreachable = true;
    status.folder = folder;
    return status;
}

// A folder whose listing failed, errno telling why.
FileStatus unlistable_status()
{
    return unreachable_status(
        QStringLiteral("the folder cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno)), true);
}

FileStatus bad_name_status(bool folder)
{
    return unreachable_status(folder ? QStringLiteral("its name is not valid UTF-8, so nothing in it can be copied")
                                     : QStringLiteral("its name is not valid UTF-8, so it cannot be copied"),
                              folder);
}

struct SubFolder {
    QString name;
    bool readable_name = true;
};

// False, with errno set, when the folder cannot be listed.
bool walk_folder(const QString &folder, const FolderId &skip,
                 const std::function<void(const QString &, const QString &, const FileStatus &)> &visit)
{
    if (listing_hook()) {
        if (const int error = listing_hook()(folder)) {
            errno = error;
            return false;
        }
    }
    // Closed also when visit throws.
    std::unique_ptr<DIR, int (*)(DIR *)> open_listing(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    DIR *listing = open_listing.get();
    if (!listing)
        return false;
    const int folder_fd = ::dirfd(listing);
    // Read permission without execute lists the names but opens none of them: such a
    // folder cannot be entered either, and its files must not pass as merely unreadable.
    struct stat self;
    if (::fstatat(folder_fd, ".", &self, 0) != 0) {
        const int error = errno;
        open_listing.reset();
        errno = error;
        return false;
    }
    QList<SubFolder> sub_folders;
    while (dirent *entry = ::readdir(listing)) {
        const char *raw = entry->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
            continue;
        const QString name = decode_file_name(raw);
        const bool readable_name = survives_decoding(raw, name);
        if (entry->d_type == DT_DIR) {
            sub_folders.append({name, readable_name});
            continue;
        }
        struct stat info;
        if (entry->d_type == DT_UNKNOWN) {
            if (::fstatat(folder_fd, raw, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
                sub_folders.append({name, readable_name});
                continue;
            }
        }
        // Follows links: a link to a file counts as that file, a link to a folder is
        // neither entered nor listed, a broken link is a file that cannot be read.
        if (::fstatat(folder_fd, raw, &info, 0) != 0) {
            visit(folder, name, status_from_errno());
            continue;
        }
        if (S_ISDIR(info.st_mode))
            continue;
        visit(folder, name, readable_name ? status_from(info) : bad_name_status(false));
    }
    open_listing.reset();  // before the sub-folders: one open listing at a time
    for (const SubFolder &sub_folder : std::as_const(sub_folders)) {
        if (!sub_folder.readable_name) {
            visit(folder, sub_folder.name, bad_name_status(true));
            continue;
        }
        const QString path = join_path(folder, sub_folder.name);
        if (skip.valid && folder_id(path) == skip)
            continue;
        // Visited with its error, so the files it holds are not passed over unsaid; one
        // removed since the listing holds none.
        if (!walk_folder(path, skip, visit) && errno != ENOENT)
            visit(folder, sub_folder.name, unlistable_status());
    }
    return true;
}

}  // namespace

void walk_source_files(
    const QString &source, const QString &skip_folder,
    const std::function<void(const QString &folder, const QString &name, const FileStatus &status)> &visit)
{
    if (source.isEmpty())
        return;
    const FolderId skip = folder_id(skip_folder);
    if (skip.valid && folder_id(source) == skip)
        return;
    // A source that is there but cannot be read holds files without a copy, as an
    // unreachable sub-folder does; one that is missing, or no folder, holds none.
    if (!walk_folder(source, skip, visit) && errno != ENOENT && errno != ENOTDIR)
        visit(QString(), source, unlistable_status());
}

QString decode_file_name(const char *raw)
{
    // QFile::decodeName drops a leading U+FEFF (a byte-order mark to the decoder), and
    // the name without it opens nothing.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(raw));
}

void set_folder_listing_hook(std::function<int(const QString &folder)> hook) { listing_hook() = std::move(hook); }

void walk_source_names(const QString &source,
                       const std::function<bool(const QString &folder, const QString &name)> &visit)
{
    if (source.isEmpty())
        return;
    // Folders still to list, the next one last: each sub-folder's tree comes before its next sibling.
    std::vector<QString> pending{source};
    while (!pending.empty()) {
        const QString folder = std::move(pending.back());
        pending.pop_back();
        DIR *listing = ::opendir(QFile::encodeName(folder).constData());
        if (!listing)
            continue;
        const int folder_fd = ::dirfd(listing);
        QList<QString> sub_folders;
        bool go_on = true;
        while (go_on) {
            const dirent *entry = ::readdir(listing);
            if (!entry)
                break;
            const char *raw = entry->d_name;
            if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
                continue;
            bool is_folder = entry->d_type == DT_DIR;
            bool is_link = entry->d_type == DT_LNK;
            struct stat info;
            if (entry->d_type == DT_UNKNOWN && ::fstatat(folder_fd, raw, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                is_folder = S_ISDIR(info.st_mode);
                is_link = S_ISLNK(info.st_mode);
            }
            if (is_folder) {
                sub_folders.append(decode_file_name(raw));
                continue;
            }
            // A link to a folder is neither entered nor listed; a broken link is a file.
            if (is_link && ::fstatat(folder_fd, raw, &info, 0) == 0 && S_ISDIR(info.st_mode))
                continue;
            go_on = visit(folder, decode_file_name(raw));
        }
        ::closedir(listing);
        if (!go_on)
            return;
        for (auto name = sub_folders.crbegin(); name != sub_folders.crend(); ++name)
            pending.push_back(join_path(folder, *name));
    }
}
