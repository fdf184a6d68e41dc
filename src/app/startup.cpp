#include "app/startup.h"

#include "app/app_icon.h"
#include "app/main_window.h"
#include "base/logging.h"
#include "base/reader_availability.h"
#include "history/file_comparison_thread.h"
#include "i18n/translations.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <QThreadPool>

#include <cstdio>
#include <exception>

namespace {

void set_application_icon(QApplication &app)
{
    try {
        const QString icon = app_icon_path();
        if (!icon.isEmpty())
            app.setWindowIcon(QIcon(icon));
    } catch (const std::exception &e) {
        logger().error(QStringLiteral("Error setting application icon: ") + QString::fromStdString(e.what()));
    }
}

}  // namespace

int run_wendlecove(int argc, char **argv)
{
    try {
        detect_document_readers();
        setup_logging();

        QApplication app(argc, argv);
#ifdef Q_OS_WIN
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#endif
        set_application_icon(app);

        MainWindow window;
        // The window has read the stored language; Arabic and Hebrew are laid out right to left.
        QGuiApplication::setLayoutDirection(layout_direction_of(Language.get()));
        window.show();
        // Shown, the window may have its frame drawn already: fitted again with it.
        window.place_on_screen();
        const int status = app.exec();
        // A comparison still running must end before its thread object can go, and a
        // preview or simple listing still being made before the statics it reads.
        FileComparisonThread::wait_for_all();
        QThreadPool::globalInstance()->waitForDone();
        return status;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "wendlecove: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "wendlecove: unknown error during start-up\n");
    }
    return 1;
}
