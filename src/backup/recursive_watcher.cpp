/*
 * Chooses the backend: inotify when Native is asked for on Linux, and polling in all other cases.
 */
#include "backup/recursive_watcher.h"

#include "backup/polling_watcher.h"

#if defined(__linux__)
#include "backup/inotify_watcher.h"
#endif

std::unique_ptr<RecursiveWatcher> make_recursive_watcher(WatcherBackend backend)
{
#if defined(__linux__)
    if (backend == WatcherBackend::Native)
        return std::make_unique<InotifyWatcher>();
#else
    (void)backend;
#endif
    return std::make_unique<PollingWatcher>();
}
