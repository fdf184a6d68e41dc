/*
 * Chooses the icon's file name when compiled but looks on the disk at each call.
 */
#include "app/app_icon.h"

#include "base/program_folder.h"

#include <QFileInfo>

QString app_icon_path()
{
    const QString assets = program_folder() + QStringLiteral("/assets/");
#if defined(Q_OS_WIN)
    const QString path = assets + QStringLiteral("icon.ico");
#elif defined(Q_OS_MACOS)
    const QString path = assets + QStringLiteral("icon.icns");
#else
    // The .ico stands in for a missing .png; the last line checks whichever was chosen.
    QString path = assets + QStringLiteral("icon.png");
    if (!QFileInfo::exists(path))
        path = assets + QStringLiteral("icon.ico");
#endif
    return QFileInfo::exists(path) ? path : QString();
}
