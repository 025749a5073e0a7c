// The desktop program: the main window over an empty Workspace, then the
// window system's event loop.

#include "ui/ScreenshotTour.h"
#include "ui/frmStart.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolmara"));
    QApplication::setApplicationVersion(QStringLiteral(TOLMARA_VERSION));

    tolmara::ui::frmStart window;
    window.show();

    // Documentation pictures: a hidden hook for scripts/screenshots.sh.
    const QString screenshotFolder = qEnvironmentVariable("TOLMARA_SCREENSHOT_DIR");
    if (!screenshotFolder.isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            const bool saved = tolmara::ui::RunScreenshotTour(
                window, screenshotFolder, qEnvironmentVariable("TOLMARA_SCREENSHOT_DATA"));
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
