#pragma once

#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

// Raises a desktop notification in the program's name, with its icon, and returns
// at once. Every failure (no notify-send, no notification service) is ignored: a
// missing notification must never stop the caller.
void send_desktop_notification(const QString &title, const QString &message);

// Lets at most one notification through per interval, whatever its kind: the first
// at once, and of those that come within an interval only the last, when the
// interval ends, so a burst neither floods the desktop nor hides its latest news.
// The interval is measured on a monotonic clock: the timer only wakes the limiter,
// which waits on when it was woken early.
class NotificationLimiter {
public:
    using Send = std::function<void(const QString &title, const QString &message)>;
    // Monotonic milliseconds; a seam for tests, the steady clock otherwise.
    using Clock = std::function<qint64()>;
    NotificationLimiter(qint64 interval_ms, Send send, Clock clock = {});
    void post(const QString &title, const QString &message);
    // The timer's slot: sends the held notification once its interval is over.
    // Tests call it to stand for a timer that fires early or late.
    void release_held();
    bool holds() const { return held_.has_value(); }

private:
    qint64 wait_left(qint64 now) const;
    void send_now(qint64 now, const QString &title, const QString &message);

    const qint64 interval_ms_;
    Send send_;
    Clock clock_;
    std::optional<qint64> last_sent_;
    QTimer timer_;
    std::optional<std::pair<QString, QString>> held_;
};
