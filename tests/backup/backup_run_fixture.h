#pragma once

// Helpers for the tests of backup runs (perform_backup) on the test thread: their
// folders, a clock of their own and the worker's signals in order.

#include "backup/backup_worker.h"
#include "backup/timestamp_folders.h"
#include "backup_fixture.h"
#include "support/test_environment.h"

#include <QDateTime>
#include <QDir>
#include <QObject>

#include <memory>

class BackupRunFixture : public QObject {
protected:
    QString root, source, backup;
    std::shared_ptr<SettingsMap> settings;
    QDateTime start_time = QDateTime(QDate(2025, 7, 23), QTime(14, 15, 2));

    // Every signal of the worker as one line, in emission order.
    QStringList events;
    void record(BackupWorker &worker)
    {
        events.clear();
        disconnect(&worker, nullptr, this, nullptr);
        connect(&worker, &BackupWorker::status, this, [this](const QString &text) { events << "status " + text; });
        connect(&worker, &BackupWorker::progress, this,
                [this](int value) { events << "progress " + QString::number(value); });
        connect(&worker, &BackupWorker::backed_up, this,
                [this](const QString &from, const QString &to) { events << "backed_up " + from + " -> " + to; });
        connect(&worker, &BackupWorker::notification, this, [this](const QString &title, const QString &text) {
            events << "notification " + title + " | " + text;
        });
    }

    QString folder_at(int seconds_later) const
    {
        return backup + "/" + timestamp_folder_name(start_time.addSecs(seconds_later));
    }

    // The waits a run made for the clock's next second, in milliseconds.
    QList<int> waits;

    // A run whose clock reads start_time plus milliseconds_later; a wait moves that clock on.
    void run_at_ms(BackupWorker &worker, qint64 milliseconds_later)
    {
        auto now = std::make_shared<QDateTime>(start_time.addMSecs(milliseconds_later));
        waits.clear();
        worker.set_clock([now] { return *now; },
                         [this, now](int ms) {
                             waits << ms;
                             *now = now->addMSecs(ms);
                         });
        worker.perform_backup();
    }
    void run_at(BackupWorker &worker, int seconds_later) { run_at_ms(worker, qint64(seconds_later) * 1000); }

    // A fresh source folder, and settings that name it and the backup folder.
    void make_run_folders()
    {
        root = TestEnvironment::current().make_folder("run");
        source = root + "/src";
        backup = root + "/backups/deep";  // made with its parents by the first run
        QDir().mkpath(source);
        settings = std::make_shared<SettingsMap>(
            QVariantMap{{SOURCE_FOLDER_KEY, source}, {BACKUP_FOLDER_KEY, backup}, {NOTIFY_ON_BACKUP_KEY, true}});
    }
};
