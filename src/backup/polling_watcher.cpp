#include "backup/polling_watcher.h"

#include "base/join_path.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

PollingWatcher::PollingWatcher(std::chrono::milliseconds period) : period_(period) {}

// Both calls belong here: in the base destructor wake() would no longer reach this class, and the
// thread would be using members already destroyed.
PollingWatcher::~PollingWatcher()
{
    stop();
    join();
}

void PollingWatcher::start()
{
    check_startable();
    const QFileInfo top(folder());
    if (!top.isDir())
        throw std::runtime_error(QStringLiteral("Cannot watch the folder %1: %2")
                                     .arg(folder(), top.exists() ? QStringLiteral("it is not a folder")
                                                                 : QStringLiteral("it does not exist"))
                                     .toLocal8Bit()
                                     .toStdString());
    // Taken before the thread starts, so that a change made after start() returns is measured
    // against the state the caller knew.
    snapshot_ = take_snapshot();
    launch();
}

void PollingWatcher::wake()
{
    // stop() sets its flag without this mutex. Taking it here keeps the notification from falling
    // between body()'s check of the flag and its wait, where it would be lost.
    std::lock_guard<std::mutex> lock(wake_mutex_);
    woken_.notify_all();
}

void PollingWatcher::body()
{
    while (true) {
        {
            std::unique_lock<std::mutex> lock(wake_mutex_);
            if (woken_.wait_for(lock, period_, [this] { return stop_requested(); }))
                return;
        }
        Snapshot now = take_snapshot();
        report_differences(snapshot_, now);
        snapshot_ = std::move(now);
        // Its files are reported deleted above; a folder made later at the path is another one.
        if (!QFileInfo(folder()).isDir()) {
            report_folder_gone();
            return;
        }
    }
}

PollingWatcher::Snapshot PollingWatcher::take_snapshot() const
{
    Snapshot snapshot;
    add_folder(folder(), snapshot);
    return snapshot;
}

void PollingWatcher::add_folder(const QString &folder, Snapshot &snapshot) const
{
    // Hidden and System bring in dot files, FIFOs and links that lead nowhere. A folder that
    // cannot be listed yields no entries, so what it held counts as gone.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &info : entries) {
        const QString path = join_path(folder, info.fileName());
        // Links are entries of their own and never followed.
        const bool is_directory = info.isDir() && !info.isSymLink();
        // A folder's size is set to 0 so that it plays no part in matching; a link carries the
        // size and time of its target.
        snapshot.insert(path, {is_directory, is_directory ? 0 : info.size(), info.lastModified().toMSecsSinceEpoch()});
        if (is_directory && recursive())
            add_folder(path, snapshot);
    }
}

// Parents are reported before what they hold. A vanished and a new entry that agree in
// kind, size and time, and are the only such pair, are taken as one move.
void PollingWatcher::report_differences(const Snapshot &before, const Snapshot &after)
{
    QStringList gone;
    QStringList added;
    QStringList changed;
    for (auto entry = before.constBegin(); entry != before.constEnd(); ++entry) {
        const auto now = after.constFind(entry.key());
        // A file replaced by a folder of the same name goes into both gone and added. A folder
        // whose time alone changed is not reported.
        if (now == after.constEnd() || now->is_directory != entry->is_directory)
            gone << entry.key();
        else if (!entry->is_directory && !(*now == *entry))
            changed << entry.key();
    }
    for (auto entry = after.constBegin(); entry != after.constEnd(); ++entry) {
        const auto then = before.constFind(entry.key());
        if (then == before.constEnd() || then->is_directory != entry->is_directory)
            added << entry.key();
    }
    // Hash order is arbitrary; sorting puts "a" before "a/b", as a prefix sorts first.
    std::sort(gone.begin(), gone.end());
    std::sort(added.begin(), added.end());
    std::sort(changed.begin(), changed.end());

    // One pass over each list: each kind-size-time key with how often it vanished and
    // appeared, and the last path that it appeared at.
    QHash<Entry, int> gone_alike;
    QHash<Entry, QPair<int, QString>> added_alike;
    for (const QString &path : std::as_const(gone))
        ++gone_alike[before.value(path)];
    for (const QString &path : std::as_const(added)) {
        auto &alike = added_alike[after.value(path)];
        ++alike.first;
        alike.second = path;
    }
    QSet<QString> moved_from;
    QSet<QString> moved_to;
    for (const QString &source : std::as_const(gone)) {
        const Entry entry = before.value(source);
        const auto dest = added_alike.constFind(entry);
        // If a.txt vanished while b.txt and c.txt appeared with its size and time, dest->first is
        // 2: no move is reported, but one deletion and two creations.
        if (gone_alike.value(entry) != 1 || dest == added_alike.constEnd() || dest->first != 1)
            continue;
        moved_from << source;
        moved_to << dest->second;
        // A renamed folder gives a move for itself and one for each entry below it that pairs up.
        deliver([&](WatchEventHandler &handler) { handler.on_moved({source, dest->second, entry.is_directory}); });
    }
    gone.removeIf([&moved_from](const QString &path) { return moved_from.contains(path); });
    added.removeIf([&moved_to](const QString &path) { return moved_to.contains(path); });

    for (const QString &path : std::as_const(gone))
        deliver([&](WatchEventHandler &handler) { handler.on_deleted({path, {}, before.value(path).is_directory}); });
    for (const QString &path : std::as_const(added))
        deliver([&](WatchEventHandler &handler) { handler.on_created({path, {}, after.value(path).is_directory}); });
    for (const QString &path : std::as_const(changed))
        deliver([&](WatchEventHandler &handler) { handler.on_modified({path, {}, false}); });
}
