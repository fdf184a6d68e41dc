#pragma once

#include "backup/recursive_watcher.h"

#include <QObject>
#include <QString>

// The bridge from the watcher's thread into Qt signals: it only emits, so the
// watcher never waits for the GUI thread. QObject comes first because moc needs it.
class FolderChangeHandler : public QObject, public WatchEventHandler {
    Q_OBJECT

public:
    FolderChangeHandler() = default;

    // Folder events are ignored, but for a folder renamed in the tree, which asks for a
    // backup scan (events_lost); a file's move is a modification at its destination.
    void on_created(const WatchEvent &event) override;
    void on_modified(const WatchEvent &event) override;
    void on_deleted(const WatchEvent &event) override;
    void on_moved(const WatchEvent &event) override;
    void on_events_lost() override;
    void on_watch_problem(const QString &message) override;
    void on_watch_ended(const QString &message) override;

signals:
    void file_changed(const QString &path, const QString &change_type);
    void events_lost();
    void watch_problem(const QString &message);
    void watch_ended(const QString &message);
};
