#include "threaded_watcher.h"

#include "logging.h"

#include <exception>
#include <stdexcept>

namespace {

void log_escaped_error(const char *where)
{
    try {
        throw;
    } catch (const std::exception &e) {
        logger().error(QStringLiteral("Folder watcher: error %1: %2").arg(where, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        logger().error(QStringLiteral("Folder watcher: unknown error %1").arg(where));
    }
}

}  // namespace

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
            log_escaped_error("in the watching thread");
        }
    });
}

void ThreadedWatcher::stop()
{
    stop_requested_ = true;
    wake();
    // Wait for a handler call in progress, unless this is that call.
    if (std::this_thread::get_id() != thread_.get_id())
        std::lock_guard<std::mutex> wait_for_delivery(deliver_mutex_);
}

void ThreadedWatcher::join()
{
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
        log_escaped_error("while handling a change");
    }
}
