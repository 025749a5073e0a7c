// The desktop program: the main window over an empty Workspace, then the
// window system's event loop.

#include "ui/CommandLineFile.h"
#include "ui/MainWindow.h"
#include "ui/ScreenshotTour.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolmara"));
    QApplication::setApplicationVersion(QStringLiteral(TOLMARA_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Tolmara"));
    const QString dataFile = tolmara::ui::DataFileOnCommandLine();

    // The user's own settings, except for the documentation pictures, which
    // must look the same on every machine.
    const QString screenshotFolder = qEnvironmentVariable("TOLMARA_SCREENSHOT_DIR");
    QSettings remembered;
    tolmara::ui::MainWindow window(screenshotFolder.isEmpty() ? &remembered : nullptr);
    window.show();
    if (!dataFile.isEmpty())
        QTimer::singleShot(0, &window, [&window, dataFile] { window.OpenDataFile(dataFile); });

    // Documentation pictures: a hidden hook for scripts/screenshots.sh.
    if (!screenshotFolder.isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            const bool saved = tolmara::ui::RunScreenshotTour(
                window, screenshotFolder, qEnvironmentVariable("TOLMARA_SCREENSHOT_IMPORT"),
                qEnvironmentVariable("TOLMARA_SCREENSHOT_SHEET"));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
