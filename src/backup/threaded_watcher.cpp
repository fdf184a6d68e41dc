#include "backup/threaded_watcher.h"

#include "base/error_text.h"
#include "base/logging.h"

#include <stdexcept>

ThreadedWatcher::~ThreadedWatcher() = default;

void ThreadedWatcher::schedule(WatchEventHandler *handler, const QString &folder, bool recursive)
{
    handler_ = handler;
    folder_ = folder;
    recursive_ = recursive;
}

void ThreadedWatcher::check_startable() const
{
    if (!handler_)
        throw std::logic_error("the folder watcher was started before a folder was scheduled");
    if (thread_.joinable())
        throw std::logic_error("the folder watcher was started twice");
}

void ThreadedWatcher::launch()
{
    thread_ = std::thread([this] {
        try {
            body();
        } catch (...) {
            const QString problem = QStringLiteral("The folder watcher of %1 stopped after an error (%2), so "
                                                   "changes are no longer noticed. Start the monitor again.")
                                        .arg(folder_, current_error_text());
            end_watch(problem);
        }
    });
}

void ThreadedWatcher::report_folder_gone()
{
    end_watch(QStringLiteral("The watched folder %1 was deleted or moved away, so changes in it are no longer "
                             "noticed. Start the monitor again once the folder is back.")
                  .arg(folder_));
}

void ThreadedWatcher::end_watch(const QString &problem)
{
    logger().error(problem);
    deliver([&problem](WatchEventHandler &handler) { handler.on_watch_ended(problem); });
}

void ThreadedWatcher::stop()
{
    // The flag comes before wake(): a body() woken first could find it unset and go back to
    // waiting.
    stop_requested_ = true;
    wake();
    // Wait for a handler call in progress, unless this is that call.
    if (std::this_thread::get_id() != thread_.get_id())
        std::lock_guard<std::mutex> wait_for_delivery(deliver_mutex_);
}

void ThreadedWatcher::join()
{
    // A thread cannot join itself, so a call from the handler returns without waiting.
    if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id())
        thread_.join();
}

void ThreadedWatcher::deliver(const std::function<void(WatchEventHandler &)> &call)
{
    std::lock_guard<std::mutex> lock(deliver_mutex_);
    if (stop_requested_)
        return;
    try {
        call(*handler_);
    } catch (...) {
        logger().error(QStringLiteral("Folder watcher: error while handling a change: ") + current_error_text());
    }
}
