#include "ui/ScreenshotTour.h"

#include "ui/AboutWindow.h"
#include "ui/BandAnalysisDialog.h"
#include "ui/FileDialogs.h"
#include "ui/FormatHelpWindow.h"
#include "ui/FrequencyAnalysisDialog.h"
#include "ui/GeneralSettingsDialog.h"
#include "ui/GraphWindow.h"
#include "ui/ImportDialog.h"
#include "ui/MainWindow.h"
#include "ui/Messages.h"
#include "ui/MultilocusAnalysisDialog.h"
#include "ui/PairsPerClassWindow.h"
#include "ui/TraitAnalysisDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace tolmara::ui {

namespace {

class Tour {
  public:
    Tour(MainWindow& main, const QString& folder) : main_(main), folder_(folder) {}

    bool ok() const { return ok_; }

    void Save(QWidget* window, const QString& fileName) {
        if (window == nullptr) {
            Report(QStringLiteral("no window for %1").arg(fileName));
            return;
        }
        window->show();
        window->raise();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        Grab(window, fileName);
    }

    // A window already shown, as it is at this moment: no events are
    // processed first, so nothing can change or close it in between.
    void Grab(QWidget* window, const QString& fileName) {
        const QString path = QDir(folder_).filePath(fileName);
        if (!window->grab().save(path))
            Report(QStringLiteral("could not save %1").arg(path));
    }

    // Opens a window through the window manager, pictures it and closes it.
    void Picture(const char* name, const std::function<QWidget*()>& create,
                 const QString& fileName) {
        Save(main_.windows().Show(QString::fromLatin1(name), create), fileName);
        main_.windows().Close(QString::fromLatin1(name));
        QApplication::processEvents();
    }

    void Report(const QString& problem) {
        ok_ = false;
        std::fprintf(stderr, "screenshots: %s\n", qPrintable(problem));
    }

  private:
    MainWindow& main_;
    QString folder_;
    bool ok_ = true;
};

// Starts the multilocus measure of the dialog's button `option` on the
// loaded data set with the confirmed settings, through the analysis dialog as
// a user would; false when the dialog or its controls are missing.
bool StartMultilocusMeasure(MainWindow& main, const char* option) {
    main.OpenAnalysisDialog(MenuKind::Multilocus);
    QWidget* dialog = main.windows().Find(QString::fromLatin1(MultilocusAnalysisDialog::kName));
    if (dialog == nullptr)
        return false;
    auto* measure = dialog->findChild<QAbstractButton*>(QString::fromLatin1(option));
    auto* calculate = dialog->findChild<QAbstractButton*>(QStringLiteral("Command1"));
    auto* seed = dialog->findChild<QLineEdit*>(QStringLiteral("SeedField"));
    if (measure == nullptr || calculate == nullptr || seed == nullptr)
        return false;
    // The same permutations every time, so the pictures only change with the program.
    seed->setText(QStringLiteral("20220211"));
    measure->click();
    calculate->click();
    return main.run().IsRunning();
}

// Pictures the analysis dialog at the first progress report after the run
// has worked long enough to estimate the time it still needs, then lets the
// run end. False when the run ended before it could be pictured.
bool PictureRunAtWork(MainWindow& main, Tour& tour) {
    constexpr double kEstimateAfterSeconds = 0.7;
    bool pictured = false;
    QEventLoop waiting;
    QObject::connect(&main.run(), &AnalysisRun::Ended, &waiting, &QEventLoop::quit);
    QObject::connect(&main.run(), &AnalysisRun::Progress, &waiting, [&] {
        if (pictured || main.run().ElapsedSeconds() < kEstimateAfterSeconds)
            return;
        if (QWidget* dialog =
                main.windows().Find(QString::fromLatin1(MultilocusAnalysisDialog::kName))) {
            pictured = true;
            tour.Grab(dialog, QStringLiteral("run-in-progress.png"));
        }
    });
    QTimer::singleShot(10 * 60 * 1000, &waiting, &QEventLoop::quit);
    if (main.run().IsRunning())
        waiting.exec();
    return pictured;
}

// The Loiselle kinship of the same data with the jackknife over loci: the
// results view then shows F1, b and Sp with their standard errors. False
// when the run did not finish.
bool RunKinshipWithJackknife(MainWindow& main) {
    main.OpenGeneralSettings();
    QWidget* settings = main.windows().Find(QString::fromLatin1(GeneralSettingsDialog::kName));
    if (settings == nullptr)
        return false;
    auto* jackknife = settings->findChild<QCheckBox*>(QStringLiteral("JackknifeCheck"));
    auto* permutations = settings->findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* ok = settings->findChild<QPushButton*>(QStringLiteral("Command2"));
    if (jackknife == nullptr || permutations == nullptr || ok == nullptr)
        return false;
    jackknife->setChecked(true);
    permutations->setText(QStringLiteral("999"));
    ok->click();
    QApplication::processEvents();

    // Loiselle's kinship coefficient.
    if (!StartMultilocusMeasure(main, "Option8"))
        return false;
    QEventLoop waiting;
    QObject::connect(&main.run(), &AnalysisRun::Ended, &waiting, &QEventLoop::quit);
    QTimer::singleShot(10 * 60 * 1000, &waiting, &QEventLoop::quit);
    if (main.run().IsRunning())
        waiting.exec();
    return main.workspace().Flags.RunCompleted == 1;
}

// File > Import... of the file with its sample sheet: the dialog is
// pictured as the user fills it in, then accepted.
void ImportWithSheet(MainWindow& main, Tour& tour, const QString& fileName,
                     const QString& sheetName) {
    QTimer::singleShot(0, &main, [&tour, sheetName] {
        auto* dialog = qobject_cast<ImportDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            tour.Report(QStringLiteral("no import dialog"));
            return;
        }
        if (auto* sheet = dialog->findChild<QLineEdit*>(QStringLiteral("SampleSheet")))
            sheet->setText(sheetName);
        tour.Save(dialog, QStringLiteral("import-dialog.png"));
        dialog->accept();
    });
    SetNextFileName(fileName);
    main.ImportFile();
}

// A native file of populations placed in degrees, read as X/Y as native
// files are: the settings dialog offers longitude/latitude.
void PictureCoordinateNotice(MainWindow& main, Tour& tour, const QString& fileName) {
    SetNextFileName(fileName);
    main.LoadFile(SampleDataKind::Allel);
    if (main.workspace().Flags.DataLoaded != 1) {
        tour.Report(QStringLiteral("%1 did not load").arg(fileName));
        return;
    }
    main.OpenGeneralSettings();
    QWidget* settings = main.windows().Find(QString::fromLatin1(GeneralSettingsDialog::kName));
    // The tour's earlier file was longitude/latitude, which this one is
    // offered too: read as X/Y, as a first file would be.
    if (auto* planar =
            settings ? settings->findChild<QCheckBox*>(QStringLiteral("Check1")) : nullptr;
        planar != nullptr && !planar->isChecked())
        planar->click();
    tour.Save(settings, QStringLiteral("coordinate-notice.png"));
    if (settings != nullptr)
        settings->close();
}

} // namespace

bool RunScreenshotTour(MainWindow& main, const QString& folder, const QString& importFile,
                       const QString& sampleSheet) {
    // Messages would wait for a click: they go to the terminal instead.
    const MessageSink previous = SetMessageSink(
        [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    QDir().mkpath(folder);
    Tour tour(main, folder);

    // The size the program starts with when it remembers none.
    main.resize(960, 640);
    tour.Save(&main, QStringLiteral("main-window.png"));
    if (!importFile.isEmpty())
        ImportWithSheet(main, tour, importFile, sampleSheet);

    if (main.workspace().Flags.DataLoaded == 1) {
        main.OpenGeneralSettings();
        QWidget* settings = main.windows().Find(QString::fromLatin1(GeneralSettingsDialog::kName));
        tour.Save(settings, QStringLiteral("general-settings.png"));
        if (settings != nullptr) {
            // Enough permutations that the run can be pictured while it works.
            if (auto* permutations = settings->findChild<QLineEdit*>(QStringLiteral("Text1")))
                permutations->setText(QStringLiteral("99999"));
            if (auto* ok = settings->findChild<QPushButton*>(QStringLiteral("Command2")))
                ok->click();
        }
        QApplication::processEvents();
        tour.Picture(
            PairsPerClassWindow::kName,
            [&] { return new PairsPerClassWindow(main.workspace(), &main); },
            QStringLiteral("pairs-per-class.png"));
    }
    // With Loiselle's kinship chosen, so the regression range of b is offered.
    tour.Picture(
        MultilocusAnalysisDialog::kName,
        [&] {
            auto* dialog = new MultilocusAnalysisDialog(main);
            if (auto* loiselle = dialog->findChild<QAbstractButton*>(QStringLiteral("Option8")))
                loiselle->click();
            return dialog;
        },
        QStringLiteral("analysis-multilocus.png"));
    tour.Picture(
        FrequencyAnalysisDialog::kName, [&] { return new FrequencyAnalysisDialog(main); },
        QStringLiteral("analysis-allele-frequencies.png"));
    tour.Picture(
        TraitAnalysisDialog::kName, [&] { return new TraitAnalysisDialog(main); },
        QStringLiteral("analysis-quantitative-traits.png"));
    tour.Picture(
        BandAnalysisDialog::kName, [&] { return new BandAnalysisDialog(main); },
        QStringLiteral("analysis-rapd.png"));
    if (main.workspace().Flags.SettingsDone == 1) {
        if (StartMultilocusMeasure(main, "Option1")) {
            if (!PictureRunAtWork(main, tour))
                tour.Report(QStringLiteral("the run ended before it could be pictured"));
        }
        if (main.workspace().Flags.RunCompleted == 1) {
            tour.Save(&main, QStringLiteral("results-view.png"));
            tour.Picture(
                GraphWindow::kName, [&] { return new GraphWindow(main.workspace().Result, &main); },
                QStringLiteral("graph.png"));
            if (RunKinshipWithJackknife(main))
                tour.Save(&main, QStringLiteral("results-kinship.png"));
            else
                tour.Report(QStringLiteral("the kinship run did not finish"));
        } else {
            tour.Report(QStringLiteral("the run for the results did not finish"));
        }
    }
    const std::pair<NativeFormat, const char*> formatPictures[] = {
        {NativeFormat::Multilocus, "format-multilocus.png"},
        {NativeFormat::Frequencies, "format-allele-frequencies.png"},
        {NativeFormat::Traits, "format-quantitative-traits.png"},
        {NativeFormat::Bands, "format-rapd.png"},
    };
    for (const auto& [format, picture] : formatPictures) {
        tour.Picture(
            ExampleOf(format).windowName, [&] { return new FormatHelpWindow(main, format); },
            QString::fromLatin1(picture));
    }
    tour.Picture(
        AboutWindow::kName, [&] { return new AboutWindow(&main); }, QStringLiteral("about.png"));
    if (!importFile.isEmpty())
        PictureCoordinateNotice(main, tour,
                                QFileInfo(importFile).dir().filePath("frequencies.txt"));

    SetMessageSink(previous);
    return tour.ok();
}

} // namespace tolmara::ui
