/*
 * Answers from the override first, then the application object, then the running executable's
 * link. The mutex guards only the override and is released before Qt is asked.
 */
#include "base/program_folder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <mutex>

namespace {
std::mutex override_mutex;
QString override_folder;
}  // namespace

void set_program_folder_override(const QString &folder)
{
    std::lock_guard<std::mutex> lock(override_mutex);
    override_folder = folder;
}

QString program_folder()
{
    {
        std::lock_guard<std::mutex> lock(override_mutex);
        if (!override_folder.isEmpty())
            return override_folder;
    }
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    // Sections 0 to -2 drop the file name: /opt/app/run gives /opt/app.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
#else
    return QString();
#endif
}
