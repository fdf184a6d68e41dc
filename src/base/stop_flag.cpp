#include "base/stop_flag.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

void StopFlag::request()
{
    QMutexLocker lock(&mutex_);
    requested_ = true;
    woken_.wakeAll();
}

bool StopFlag::sleep_for(qint64 ms)
{
    QMutexLocker lock(&mutex_);
    // Precise: a coarse deadline may end the sleep early.
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    while (!requested_ && !deadline.hasExpired())
        woken_.wait(&mutex_, deadline);
    return requested_;
}
