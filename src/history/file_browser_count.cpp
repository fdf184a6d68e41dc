/*
 * Each start launches a low-priority thread that counts the names and queues its result back to
 * the counter's own thread. Raising generation_ makes older results stale, so they are not
 * emitted, and the shared flag tells older walks to stop early.
 */
#include "history/file_browser_count.h"

#include "history/file_browser_entries.h"

#include <QThread>

#include <algorithm>

// The flags are all set before the first wait, so the threads wind down together; the waits are
// needed because the workers use this.
FileBrowserCounter::~FileBrowserCounter()
{
    cancel();
    for (Count &count : counts_)
        count.thread->wait();
}

void FileBrowserCounter::start(const QString &source, qint64 names_seen, TemporaryFileTest is_temporary)
{
    cancel();
    reap();
    const quint64 generation = generation_;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    std::unique_ptr<QThread> thread(QThread::create([this, source, names_seen, is_temporary, generation, cancelled] {
        // Nothing may escape a thread's run; a count that fails leaves the list without its info row.
        try {
            const std::optional<qint64> total = count_browser_names(source, is_temporary, *cancelled);
            if (!total)
                return;
            // Files can vanish between the two walks: 1000 names seen and 990 counted gives 0, not
            // -10.
            const qint64 kept_out = std::max<qint64>(0, *total - names_seen);
            QMetaObject::invokeMethod(
                this,
                [this, generation, kept_out] {
                    if (generation == generation_)
                        emit counted(kept_out);
                },
                Qt::QueuedConnection);
        } catch (...) {
        }
    }));
    connect(thread.get(), &QThread::finished, this, &FileBrowserCounter::reap, Qt::QueuedConnection);
    thread->start(QThread::LowPriority);
    counts_.push_back({std::move(thread), std::move(cancelled)});
}

void FileBrowserCounter::cancel()
{
    // A result already on its way is dropped by its generation.
    ++generation_;
    for (Count &count : counts_)
        count.cancelled->store(true);
}

// Only ended threads go, since destroying a running QThread aborts the process.
void FileBrowserCounter::reap()
{
    counts_.remove_if([](const Count &count) { return count.thread->isFinished(); });
}
