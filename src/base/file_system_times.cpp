#include "base/file_system_times.h"

#include <QFile>

#include <algorithm>
#include <sys/statfs.h>

namespace {

constexpr qint64 SECOND_NS = 1'000'000'000;
// One jiffy at the slowest kernel timer (HZ=100): the coarse clock that stamps times.
constexpr qint64 FINE_TICK_NS = 10'000'000;
// FAT keeps even seconds; so does any file system this code does not know, for safety.
constexpr qint64 COARSE_TICK_NS = 2 * SECOND_NS;

struct KnownFileSystem {
    unsigned long type;  // statfs f_type
    FileTimeResolution resolution;
    qint64 tick_ns;
};

// Of a type that is not listed, FUSE ones included, what it reports of itself is not to
// be trusted: times are compared at their digits and stamped by the coarse tick.
constexpr KnownFileSystem KNOWN_FILE_SYSTEMS[] = {
    {0xEF53, {1, true}, FINE_TICK_NS},                  // ext2, ext3, ext4
    {0x9123683E, {1, true}, FINE_TICK_NS},              // btrfs
    {0x58465342, {1, true}, FINE_TICK_NS},              // xfs
    {0x01021994, {1, true}, FINE_TICK_NS},              // tmpfs
    {0xF2F52010, {1, true}, FINE_TICK_NS},              // f2fs
    {0x2FC12FC1, {1, true}, FINE_TICK_NS},              // zfs
    {0xCA451A4E, {1, true}, FINE_TICK_NS},              // bcachefs
    {0x794C7630, {1, true}, FINE_TICK_NS},              // overlayfs, whose times are those of the file systems below
    {0x4d44, {COARSE_TICK_NS, false}, COARSE_TICK_NS},  // FAT
    {0x2011bab0, {10'000'000, false}, COARSE_TICK_NS},  // exFAT
    {0x5346544e, {100, false}, COARSE_TICK_NS},         // NTFS
    {0x7366746e, {100, false}, COARSE_TICK_NS},         // ntfs3
    {0xff534d42, {100, false}, COARSE_TICK_NS},         // CIFS
    {0xfe534d42, {100, false}, COARSE_TICK_NS},         // SMB2
};

constexpr KnownFileSystem UNKNOWN_FILE_SYSTEM{0, {1, false}, COARSE_TICK_NS};

const KnownFileSystem &known(bool found, const struct statfs &info)
{
    if (!found)
        return UNKNOWN_FILE_SYSTEM;
    const auto type = static_cast<unsigned long>(info.f_type);
    const auto entry = std::find_if(std::begin(KNOWN_FILE_SYSTEMS), std::end(KNOWN_FILE_SYSTEMS),
                                    [type](const KnownFileSystem &system) { return system.type == type; });
    return entry == std::end(KNOWN_FILE_SYSTEMS) ? UNKNOWN_FILE_SYSTEM : *entry;
}

const KnownFileSystem &file_system_of(const QString &path)
{
    struct statfs info;
    return known(::statfs(QFile::encodeName(path).constData(), &info) == 0, info);
}

}  // namespace

qint64 timespec_ns(const struct timespec &time) { return qint64(time.tv_sec) * SECOND_NS + time.tv_nsec; }

FileTimeResolution file_time_resolution(const QString &path) { return file_system_of(path).resolution; }

qint64 file_time_tick_ns(const QString &path) { return file_system_of(path).tick_ns; }

qint64 file_time_tick_ns(int fd)
{
    struct statfs info;
    return known(::fstatfs(fd, &info) == 0, info).tick_ns;
}

qint64 stamping_tick_ns(qint64 time_ns, qint64 tick_ns)
{
    return time_ns % SECOND_NS == 0 ? std::max(tick_ns, COARSE_TICK_NS) : tick_ns;
}

bool within_tick(qint64 time_ns, qint64 moment_ns, qint64 tick_ns)
{
    return time_ns >= moment_ns - stamping_tick_ns(time_ns, tick_ns);
}
