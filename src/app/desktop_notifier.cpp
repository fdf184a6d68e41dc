#include "desktop_notifier.h"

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
    QProcess process;
    process.setProgram(QStringLiteral("notify-send"));
    process.setArguments({QStringLiteral("--"), title, message.toHtmlEscaped()});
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
