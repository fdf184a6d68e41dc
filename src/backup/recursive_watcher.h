#pragma once

#include <QString>

#include <memory>

// One change under a watched folder. Paths are the watched folder's text as given
// joined with the relative path, as the backup scans form them.
struct WatchEvent {
    QString src_path;
    QString dest_path;  // moves only: the path after the move
    bool is_directory = false;
};

// Receives a watcher's reports, on the watcher's own thread, one call at a time.
// Every call has a do-nothing default so a handler takes only what it needs.
class WatchEventHandler {
public:
    virtual ~WatchEventHandler() = default;
    virtual void on_created(const WatchEvent &) {}
    virtual void on_modified(const WatchEvent &) {}
    virtual void on_deleted(const WatchEvent &) {}
    virtual void on_moved(const WatchEvent &) {}
    // Changes may have been missed (the event queue overflowed); a full look is due.
    virtual void on_events_lost() {}
    // A plain-words problem the user must see (for example a watch limit); the
    // watcher has logged it already and goes on.
    virtual void on_watch_problem(const QString &) {}
    // The watcher stopped watching by itself (the folder went away, or an error ended
    // its thread), in the plain words it has logged already; it reports nothing more.
    virtual void on_watch_ended(const QString &) {}
};

// A recursive file-system watcher: made with no arguments, scheduled, started,
// stopped and joined, in that order.
class RecursiveWatcher {
public:
    virtual ~RecursiveWatcher() = default;
    // The handler must outlive the watcher's delivering thread.
    virtual void schedule(WatchEventHandler *handler, const QString &folder, bool recursive) = 0;
    // Watches the scheduled folder and starts delivering. Throws std::runtime_error
    // with a readable message when the folder cannot be watched.
    virtual void start() = 0;
    // Makes a start() in progress on another thread give up its set-up soon, as if the
    // folder held no more folders; stop() and join() are still due. Callable at any time.
    virtual void abandon_start() {}
    // No handler call starts after this returns; a call already running on another
    // thread is waited for. Safe to repeat, and from the handler itself.
    virtual void stop() = 0;
    // Waits, without a limit, until the delivering thread has ended; returns at
    // once for a watcher that never started.
    virtual void join() = 0;
};

enum class WatcherBackend {
    Native,   // inotify on Linux; polling where no native backend is built
    Polling,  // snapshot comparison at a fixed period, on every platform
};

std::unique_ptr<RecursiveWatcher> make_recursive_watcher(WatcherBackend backend = WatcherBackend::Native);
