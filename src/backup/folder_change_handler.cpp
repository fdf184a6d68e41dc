#include "backup/folder_change_handler.h"

namespace {
const QString MODIFIED = QStringLiteral("modified");
const QString CREATED = QStringLiteral("created");
const QString DELETED = QStringLiteral("deleted");
}  // namespace

void FolderChangeHandler::on_created(const WatchEvent &event)
{
    if (!event.is_directory)
        emit file_changed(event.src_path, CREATED);
}

void FolderChangeHandler::on_modified(const WatchEvent &event)
{
    if (!event.is_directory)
        emit file_changed(event.src_path, MODIFIED);
}

void FolderChangeHandler::on_deleted(const WatchEvent &event)
{
    if (!event.is_directory)
        emit file_changed(event.src_path, DELETED);
}

void FolderChangeHandler::on_moved(const WatchEvent &event)
{
    // A folder renamed in the tree keeps its watches, so its files, all at new paths now,
    // give no event of their own: only a backup scan finds them.
    if (event.is_directory)
        emit events_lost();
    else
        emit file_changed(event.dest_path, MODIFIED);
}

void FolderChangeHandler::on_events_lost() { emit events_lost(); }

void FolderChangeHandler::on_watch_problem(const QString &message) { emit watch_problem(message); }

void FolderChangeHandler::on_watch_ended(const QString &message) { emit watch_ended(message); }
