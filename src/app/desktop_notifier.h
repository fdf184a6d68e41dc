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

// Lets at most one notification through per interval: the first at once, and of
// those that come within an interval only the last, when the interval ends, so a
// burst of changes neither floods the desktop nor hides its latest change.
class NotificationLimiter {
public:
    using Send = std::function<void(const QString &title, const QString &message)>;
    NotificationLimiter(int interval_ms, Send send);
    void post(const QString &title, const QString &message);

private:
    void interval_ended();

    Send send_;
    QTimer interval_;
    std::optional<std::pair<QString, QString>> held_;
};
