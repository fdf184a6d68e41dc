#include "backup/timestamp_folders.h"

#include "backup/backup_layout.h"
#include "backup/backup_rules.h"
#include "base/join_path.h"

#include <QDate>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders a run may step over before giving up: a whole day of taken names.
constexpr int MAX_NAME_TRIES = 86400;

QString system_error(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

// Reads count ASCII digits as a number, or gives -1 at the first other character: "07" gives 7,
// "0x" gives -1. The range must lie within text.
int digits(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Entries directly in path, as raw names, without "." and "..".
QList<QByteArray> folder_entries(const QByteArray &path)
{
    DIR *listing = ::opendir(path.constData());
    if (!listing)
        fail(QStringLiteral("Cannot list '%1': %2").arg(QFile::decodeName(path), system_error(errno)));
    // All names are read and the listing closed before the caller acts on them, so a recursion
    // holds no open listing per level and nothing is removed while it is being read.
    QList<QByteArray> names;
    while (dirent *entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    ::closedir(listing);
    return names;
}

[[noreturn]] void fail_on(const QByteArray &path, int error)
{
    fail(QStringLiteral("'%1': %2").arg(QFile::decodeName(path), system_error(error)));
}

// A folder itself, not a link to one.
bool is_real_folder(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// False when stopped ended it, with the rest left in place.
bool remove_tree_at(const QByteArray &path, const std::function<bool()> &stopped)
{
    if (stopped && stopped())
        return false;
    if (is_real_folder(path)) {
        for (const QByteArray &name : folder_entries(path))
            if (!remove_tree_at(path + '/' + name, stopped))
                return false;
        if (::rmdir(path.constData()) != 0)
            fail_on(path, errno);
    } else if (::unlink(path.constData()) != 0) {
        fail_on(path, errno);
    }
    return true;
}

void remove_empty_folders_at(const QByteArray &path)
{
    if (!is_real_folder(path))
        return;
    // Sub-folders go first, so a chain of folders holding only empty folders disappears from the
    // bottom up.
    for (const QByteArray &name : folder_entries(path))
        remove_empty_folders_at(path + '/' + name);
    ::rmdir(path.constData());  // fails, and keeps the folder, when anything is left in it
}

// The timestamp folder names in folder, oldest first.
QStringList timestamp_folder_names(const QString &folder)
{
    QStringList names;
    const QStringList newest_first = folder_names_newest_first(folder);
    for (auto name = newest_first.crbegin(); name != newest_first.crend(); ++name)
        if (is_timestamp_folder_name(*name))
            names.append(*name);
    return names;
}

// The name one second after a timestamp name, read as a plain date and time: daylight
// saving time has no say in the order of names.
QString name_after(const QString &name)
{
    // The name must already have passed is_timestamp_folder_name(). The carry runs through all
    // fields: 20241231_235959 becomes 20250101_000000.
    const QDateTime plain(QDate(digits(name, 0, 4), digits(name, 4, 2), digits(name, 6, 2)),
                          QTime(digits(name, 9, 2), digits(name, 11, 2), digits(name, 13, 2)), Qt::UTC);
    return plain.addSecs(1).toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

}  // namespace

QString timestamp_folder_name(const QDateTime &local_time)
{
    return local_time.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool is_timestamp_folder_name(const QString &name)
{
    // The length check comes first because at() and digits() need all 15 positions to exist.
    if (name.size() != 15 || name.at(8) != u'_')
        return false;
    const int year = digits(name, 0, 4), month = digits(name, 4, 2), day = digits(name, 6, 2);
    const int hour = digits(name, 9, 2), minute = digits(name, 11, 2), second = digits(name, 13, 2);
    // A year of -1 would be valid to QDate, so failed digits must be ruled out before the date
    // check.
    if (std::min({year, month, day, hour, minute, second}) < 0)
        return false;
    return QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second);
}

QString create_timestamp_folder(const QString &backup_folder, const std::function<QDateTime()> &clock,
                                const std::function<void(int ms)> &wait_ms)
{
    const QStringList earlier = timestamp_folder_names(backup_folder);
    QString after = earlier.isEmpty() ? QString() : earlier.last();  // the name to follow
    for (int step = 0; step < MAX_NAME_TRIES; ++step) {
        const QDateTime now = clock();
        const QString own = timestamp_folder_name(now);
        if (own == after) {
            // Waits out the rest of the second: 750 ms when the clock stands at .250, a full 1000
            // ms at .000. The clock is then read afresh.
            wait_ms(int(1000 - now.toMSecsSinceEpoch() % 1000));
            continue;
        }
        // With the newest folder at 20251026_025930 and the clock back at 20251026_020000, the run
        // gets 20251026_025931.
        const QString name = own > after ? own : name_after(after);
        const QString path = join_path(backup_folder, name);
        // One second after 99991231_235959 the year no longer fits four digits, so the search ends
        // here.
        if (!is_timestamp_folder_name(name))
            fail(QStringLiteral("No timestamp folder name after '%1'").arg(join_path(backup_folder, after)));
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return path;
        if (errno != EEXIST)
            fail(QStringLiteral("Cannot create folder '%1': %2").arg(path, system_error(errno)));
        // A taken name becomes the one to follow. If the clock still reads that second, the next
        // round waits for a new one; if the clock is behind, the name moves on by one second.
        after = name;
    }
    fail(QStringLiteral("No free timestamp folder name in '%1'").arg(backup_folder));
}

QStringList list_timestamp_folders(const QString &backup_folder)
{
    QStringList paths;
    for (const QString &name : timestamp_folder_names(backup_folder))
        paths.append(join_path(backup_folder, name));
    return paths;
}

qsizetype folders_removed_by_cleanup(qsizetype count, int new_runs)
{
    return std::max<qsizetype>(0, count + new_runs - MAX_BACKUP_COUNT);
}

bool remove_tree(const QString &path, const std::function<bool()> &stopped)
{
    return remove_tree_at(QFile::encodeName(path), stopped);
}

void remove_empty_folders(const QString &path)
{
    try {
        // The first folder that cannot be listed ends the whole pass, so the folders above it and
        // those not yet visited stay too.
        remove_empty_folders_at(QFile::encodeName(path));
    } catch (const std::runtime_error &) {
        // A folder that cannot be listed stays as it is.
    }
}
