#include "history/ui/latest_text_task.h"

#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>

#include <exception>

// What the pool thread and the owner share; the owner's pointer is cleared when it goes.
struct LatestTextTask::Shared {
    QMutex mutex;
    LatestTextTask *owner = nullptr;
    std::function<QString()> waiting;
    quint64 waiting_number = 0;
    bool running = false;
};

LatestTextTask::LatestTextTask(QObject *parent) : QObject(parent), shared_(std::make_shared<Shared>())
{
    shared_->owner = this;
}

LatestTextTask::~LatestTextTask()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->owner = nullptr;
    shared_->waiting = nullptr;
}

void LatestTextTask::run(std::function<QString()> job)
{
    const quint64 number = ++requested_;
    QMutexLocker lock(&shared_->mutex);
    shared_->waiting = std::move(job);
    shared_->waiting_number = number;
    if (shared_->running)
        return;  // the running loop takes it next
    shared_->running = true;
    QThreadPool::globalInstance()->start([shared = shared_] {
        for (;;) {
            QMutexLocker lock(&shared->mutex);
            if (!shared->waiting) {
                shared->running = false;
                return;
            }
            const std::function<QString()> job = std::move(shared->waiting);
            shared->waiting = nullptr;
            const quint64 number = shared->waiting_number;
            lock.unlock();

            QString text;
            try {
                text = job();
            } catch (const std::exception &failure) {
                text = QString::fromUtf8(failure.what());
            } catch (...) {
                text = QStringLiteral("unknown failure");
            }

            lock.relock();
            // Posted while the owner surely exists; a post it does not live to receive is dropped.
            if (LatestTextTask *owner = shared->owner)
                QMetaObject::invokeMethod(
                    owner, [owner, number, text] { owner->deliver(number, text); }, Qt::QueuedConnection);
        }
    });
}

void LatestTextTask::deliver(quint64 job_number, const QString &text)
{
    if (job_number != requested_)
        return;  // a newer job is on its way
    delivered_ = job_number;
    emit ready(text);
}
