#include "app/main_window.h"

#include "app/desktop_notifier.h"
#include "app/status_log.h"
#include "backup/backup_worker.h"
#include "base/error_text.h"
#include "base/logging.h"
#include "base/settings_map.h"
#include "i18n/translations.h"

#include <QDateTime>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>

namespace {

constexpr int PROGRESS_HIDE_DELAY_MS = 2000;
// How long reports may wait to be shown together.
constexpr qint64 REPORT_BATCH_MS = 100;
// Laying out a status line costs some 20 microseconds, so a flood of failure lines
// is shown a slice at a time and the window answers between slices.
constexpr qint64 STATUS_SLICE_MS = 50;
constexpr qsizetype STATUS_CHUNK_LINES = 1000;

QString now_text() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// "modified" -> "Modified": the Recent Changes list uses the English word in every
// language, so a version request can read the path back after the first ": ".
QString capitalized(const QString &word) { return word.left(1).toUpper() + word.mid(1).toLower(); }

// The change type in the current language, for the notification.
QString change_word(const QString &change_type)
{
    if (change_type == QLatin1String("modified"))
        return translate("file_change_modified");
    if (change_type == QLatin1String("created"))
        return translate("file_change_created");
    if (change_type == QLatin1String("deleted"))
        return translate("file_change_deleted");
    return capitalized(change_type);
}

}  // namespace

void MainWindow::update_progress(int value)
{
    PendingProgress &pending = pending_progress ? *pending_progress : pending_progress.emplace();
    pending.value = value;
    pending.show |= value > 0 && value < 100;
    pending.hide_later |= value == 100;
    schedule_report_flush();
}

void MainWindow::update_status(const QString &message)
{
    // A burst of changes brings thousands of lines; one by one they would hold the window.
    pending_status_lines.append(message);
    schedule_report_flush();
}

void MainWindow::flush_status_lines()
{
    if (!status_bar)
        return;
    QElapsedTimer spent;
    spent.start();
    qsizetype shown = 0;
    while (shown < pending_status_lines.size() && spent.elapsed() < STATUS_SLICE_MS) {
        const QStringList chunk = pending_status_lines.mid(shown, STATUS_CHUNK_LINES);
        append_plain_lines(status_bar, chunk);
        shown += chunk.size();
    }
    pending_status_lines.remove(0, shown);
    if (!pending_status_lines.isEmpty())
        report_flush_timer->start(0);
}

void MainWindow::handle_backed_up(const QString &src_file, const QString &)
{
    queue_recent_change(QStringLiteral("[") + now_text() + QStringLiteral("] ") + translate("backed_up", {src_file}));
}

void MainWindow::queue_recent_change(const QString &line)
{
    pending_recent_changes.append(line);
    schedule_report_flush();
}

void MainWindow::schedule_report_flush()
{
    // Checked here as well as by the timer: a flood of queued reports must not
    // keep the list from growing until it ends.
    const qint64 since = since_report_flush.isValid() ? since_report_flush.elapsed() : REPORT_BATCH_MS;
    if (since >= REPORT_BATCH_MS)
        flush_reports();
    else if (!report_flush_timer->isActive())
        report_flush_timer->start(int(REPORT_BATCH_MS - since));
}

void MainWindow::flush_reports()
{
    report_flush_timer->stop();
    since_report_flush.start();
    if (!pending_recent_changes.isEmpty()) {
        file_list_rows->append_rows(pending_recent_changes);
        pending_recent_changes.clear();
        file_list->scrollToBottom();
    }
    flush_status_lines();
    if (pending_progress) {
        const PendingProgress progress = *pending_progress;
        pending_progress.reset();
        progress_bar->setValue(progress.value);
        if (progress.show)
            progress_bar->show();
        // Each value of 100 hides the bar a while later, even after a later run showed it again.
        if (progress.hide_later)
            QTimer::singleShot(PROGRESS_HIDE_DELAY_MS, progress_bar, &QProgressBar::hide);
    }
}

void MainWindow::show_notification(const QString &title, const QString &message)
{
    // A missing notification must never cost the caller its next step (a backup request).
    try {
        notifications.post(title, message);
    } catch (...) {
    }
}

void MainWindow::handle_file_change(const QString &file_path, const QString &change_type)
{
    try {
        const QString time = now_text();
        queue_recent_change(QStringLiteral("[") + time + QStringLiteral("] ") + capitalized(change_type)
                            + QStringLiteral(": ") + file_path);

        if (config->value(NOTIFY_ON_CHANGE_KEY).toBool())
            show_notification(
                translate("file_changed_notification", {time}),
                translate("detected_change_message", {change_word(change_type), QFileInfo(file_path).fileName()}));

        const bool wants_backup = change_type == QLatin1String("modified") || change_type == QLatin1String("created");
        if (wants_backup && !config->value(SOURCE_FOLDER_KEY).toString().isEmpty()
            && !config->value(BACKUP_FOLDER_KEY).toString().isEmpty() && backup_worker && backup_worker->isRunning()) {
            // A full backup still due (Backup Now not yet taken up) stays due: a change
            // must not shrink it to the changed files.
            backup_worker->request_backup();
        }
    } catch (...) {
        logger().error(QStringLiteral("Error handling file change: ") + current_error_text());
    }
}
