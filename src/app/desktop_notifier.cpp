#include "app/desktop_notifier.h"

#include "app/app_icon.h"

#include <QProcess>

#if !defined(Q_OS_LINUX)
#include <QApplication>
#include <QSystemTrayIcon>
#endif

void send_desktop_notification(const QString &title, const QString &message)
{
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
}

NotificationLimiter::NotificationLimiter(int interval_ms, Send send) : send_(std::move(send))
{
    interval_.setSingleShot(true);
    interval_.setInterval(interval_ms);
    QObject::connect(&interval_, &QTimer::timeout, &interval_, [this] { interval_ended(); });
}

void NotificationLimiter::post(const QString &title, const QString &message)
{
    if (interval_.isActive()) {
        held_.emplace(title, message);
        return;
    }
    interval_.start();
    send_(title, message);
}

void NotificationLimiter::interval_ended()
{
    if (!held_)
        return;
    const auto [title, message] = std::move(*held_);
    held_.reset();
    interval_.start();
    send_(title, message);
}
