#include "main_window.h"

#include "app_icon.h"
#include "dialog_runner.h"
#include "language_file.h"
#include "logging.h"
#include "translations.h"

#include <QIcon>

#include <exception>

MainWindow::MainWindow()
{
    load_language_setting();
    try {
        setWindowTitle(translate("title"));
        setGeometry(100, 100, 1000, 700);
        const QString icon = app_icon_path();
        if (!icon.isEmpty())
            setWindowIcon(QIcon(icon));
    } catch (const std::exception &e) {
        const QString reason = QString::fromStdString(e.what());
        logger().error(QStringLiteral("Error initializing MainWindow: ") + reason);
        show_message(MessageKind::Critical, nullptr, translate("initialization_error"),
                     translate("failed_initialize", {reason}));
        throw;
    }
}
