#pragma once

#include "history/file_browser_entries.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <list>
#include <memory>

// Counts, off the GUI thread, how many files a capped file browser walk left out,
// so a refresh of a large tree costs the GUI thread no more than its capped walk.
class FileBrowserCounter : public QObject {
    Q_OBJECT

public:
    FileBrowserCounter() = default;
    // Cancels every count and waits for its thread.
    ~FileBrowserCounter() override;

    // Counts source's files that is_temporary passes beyond the names_seen a capped
    // walk met; supersedes every earlier count.
    void start(const QString &source, qint64 names_seen, TemporaryFileTest is_temporary);
    // Drops every count in progress: a newer walk needs none of them.
    void cancel();

signals:
    // The newest count's result, on the GUI thread; 0 when the cap kept nothing out.
    void counted(qint64 kept_out);

private:
    struct Count {
        std::unique_ptr<QThread> thread;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    // Forgets the counts whose thread has ended.
    void reap();

    std::list<Count> counts_;
    quint64 generation_ = 0;
};
