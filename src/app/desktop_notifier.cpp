#include "app/desktop_notifier.h"

#include "app/app_icon.h"

#include <QProcess>

#include <algorithm>
#include <chrono>

#if !defined(Q_OS_LINUX)
#include <QApplication>
#include <QSystemTrayIcon>
#endif

void send_desktop_notification(const QString &title, const QString &message)
{
    // Also called from a timer, where an escaping exception would end the program.
    try {
#if defined(Q_OS_LINUX)
        // No shell, and "--" so a title such as "--help" is never read as an option.
        // The service reads the body as markup, so a file name like "a<b>&c" is escaped to show as it is.
        // Detached: the GUI thread does not wait for the notification service.
        // Its complaints (no notification service) are not the user's concern: they go nowhere.
        QStringList arguments{QStringLiteral("--app-name=Wendlecove")};
        const QString icon = app_icon_path();
        if (!icon.isEmpty())
            arguments << QStringLiteral("-i") << icon;
        arguments << QStringLiteral("--") << title << message.toHtmlEscaped();
        QProcess process;
        process.setProgram(QStringLiteral("notify-send"));
        process.setArguments(arguments);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.startDetached();
#else
        static QSystemTrayIcon *tray = nullptr;
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        if (!tray) {
            tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
            tray->setToolTip(QStringLiteral("Wendlecove"));
            tray->show();
        }
        tray->showMessage(title, message);
#endif
    } catch (...) {
    }
}

NotificationLimiter::NotificationLimiter(qint64 interval_ms, Send send, Clock clock)
    : interval_ms_(interval_ms), send_(std::move(send)), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    // A coarse timer may fire some 5 % early; the clock decides all the same.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { release_held(); });
}

void NotificationLimiter::post(const QString &title, const QString &message)
{
    const qint64 now = clock_();
    const qint64 left = wait_left(now);
    if (left > 0) {
        held_.emplace(title, message);
        if (!timer_.isActive())
            timer_.start(int(left));
        return;
    }
    // Newer than anything held, which a late timer has not sent yet.
    held_.reset();
    send_now(now, title, message);
}

void NotificationLimiter::release_held()
{
    if (!held_)
        return;
    const qint64 now = clock_();
    const qint64 left = wait_left(now);
    if (left > 0) {
        timer_.start(int(left));
        return;
    }
    const auto [title, message] = std::move(*held_);
    held_.reset();
    send_now(now, title, message);
}

qint64 NotificationLimiter::wait_left(qint64 now) const
{
    return last_sent_ ? std::max<qint64>(0, *last_sent_ + interval_ms_ - now) : 0;
}

void NotificationLimiter::send_now(qint64 now, const QString &title, const QString &message)
{
    last_sent_ = now;
    send_(title, message);
}
