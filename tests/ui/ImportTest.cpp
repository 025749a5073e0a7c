// File > Import... driven through the scripted file dialog and the message
// recorder: the format recognised and changeable, the optional sample sheet,
// the summary after loading, the status line, and a failed import that
// leaves the Workspace as it was.

#include "UiTestSupport.h"

#include "ui/ElidedLabel.h"
#include "ui/ImportDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

// As in the other UI tests, every slot works on its own new MainWindow, and messages_ collects the
// messages it shows.
class ImportTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    void init() { main_ = std::make_unique<MainWindow>(); }
    void cleanup() { main_.reset(); }

    void genepopWithASheetLoadsAndSaysWhatWasImported();
    void aChangedFormatThatDoesNotFitIsRefusedAndChangesNothing();
    void vcfWithItsSheetLoadsTheSnps();
    void anFstatFileTakesItsSheetInFileOrder();

  private:
    MessageRecorder messages_;
    std::unique_ptr<MainWindow> main_;
};

void ImportTest::genepopWithASheetLoadsAndSaysWhatWasImported() {
    MainWindow& main = *main_;
    QString shownFormat;
    // AnswerImportDialog installs a callback that runs on the import dialog once it appears;
    // returning true accepts the dialog and false cancels it. Format is read before anything is
    // changed, so shownFormat holds the format recognised from the file.
    AnswerImportDialog([&](ImportDialog& dialog) {
        shownFormat = dialog.findChild<QComboBox*>(QStringLiteral("Format"))->currentText();
        // The sheet is chosen in the (scripted) open dialog of Browse...
        SetNextFileName(ImportTestFile("beech-sheet.csv"));
        dialog.findChild<QPushButton*>(QStringLiteral("BrowseSheet"))->click();
        return true;
    });
    SetNextFileName(ImportTestFile("beech.gen"));
    // This row goes through the menu entry; the later rows call ImportFile directly.
    MenuEntry(main, "Import")->trigger();

    QCOMPARE(shownFormat, QStringLiteral("Genepop"));
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    for (const char* line : {"samples: 8", "loci: 3", "populations: 2", "recoded loci: 3 of 3",
                             ": 8 of 8", "1 sheet rows without a sample in the data: 'B1'"}) {
        QVERIFY2(shown.first().contains(QString::fromLatin1(line)), qPrintable(shown.first()));
    }
    const Workspace& workspace = main.workspace();
    QCOMPARE(workspace.Data.DataKind, SampleDataKind::Multilocus);
    QCOMPARE(workspace.Data.SampleCount, 8);
    QCOMPARE(workspace.Data.Origin.SourceFormat, std::string("genepop"));
    QCOMPARE(workspace.Settings.CoordKind, 1.0);
    QVERIFY(Enabled(main, "General"));
    const QString status = main.findChild<ElidedLabel*>()->FullText();
    // Only the first 46 characters are compared, up to and including the space after
    // "microsatellites".
    QCOMPARE(status.left(46), QStringLiteral("Data set: Two beech stands, 3 microsatellites "));

    // Pooled per population, the same file gives the frequencies of 2 stands.
    AnswerImportDialog([&](ImportDialog& dialog) {
        // Kind index 1 pools the 8 individuals of beech.gen into 2 samples of kind Allel, one per
        // population.
        dialog.findChild<QComboBox*>(QStringLiteral("Kind"))->setCurrentIndex(1);
        // This time the sheet is typed into SampleSheet instead of being chosen through Browse.
        dialog.findChild<QLineEdit*>(QStringLiteral("SampleSheet"))
            ->setText(ImportTestFile("beech-sheet.csv"));
        return true;
    });
    SetNextFileName(ImportTestFile("beech.gen"));
    main.ImportFile();
    QCOMPARE(main.workspace().Data.DataKind, SampleDataKind::Allel);
    QCOMPARE(main.workspace().Data.SampleCount, 2);
    QVERIFY(messages_.Take().first().contains("pooled into the allele frequencies of 2"));
}

void ImportTest::aChangedFormatThatDoesNotFitIsRefusedAndChangesNothing() {
    MainWindow& main = *main_;
    bool keptOpen = false;
    // The second argument receives whether the dialog stayed open after it was accepted.
    AnswerImportDialog(
        [](ImportDialog& dialog) {
            // A Genepop file is forced to be read as GenAlEx.
            dialog.findChild<QComboBox*>(QStringLiteral("Format"))->setCurrentText("GenAlEx");
            return true;
        },
        &keptOpen);
    SetNextFileName(ImportTestFile("beech.gen"));
    main.ImportFile();
    QVERIFY(keptOpen); // the choices stay, to be mended
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    // The error locates the failure by file, line and column: the first line holds the data set
    // title where a locus count is expected.
    QVERIFY2(shown.first().endsWith(
                 "beech.gen, line 1, column 1: expected the number of loci (a whole number of at "
                 "least 1), found 'Two beech stands'"),
             qPrintable(shown.first()));
    // DataLoaded stays 0 and "analysis" stays disabled, so nothing from the failed read reaches
    // the Workspace.
    QCOMPARE(main.workspace().Flags.DataLoaded, 0);
    QVERIFY(!Enabled(main, "analysis"));

    // A cancelled dialog loads nothing and says nothing.
    AnswerImportDialog([](ImportDialog&) { return false; });
    SetNextFileName(ImportTestFile("beech-spagedi.txt"));
    main.ImportFile();
    QVERIFY(messages_.Take().isEmpty());
    QCOMPARE(main.workspace().Flags.DataLoaded, 0);
}

void ImportTest::vcfWithItsSheetLoadsTheSnps() {
    MainWindow& main = *main_;
    // The macro's string literal is joined with "/" at compile time.
    const QString examples = QStringLiteral(TOLMARA_EXAMPLES_DIR "/");
    // Without a sheet the file cannot be placed: refused with the dialog
    // kept, nothing loaded.
    QString shownFormat;
    bool keptOpen = false;
    AnswerImportDialog(
        [&](ImportDialog& dialog) {
            shownFormat = dialog.findChild<QComboBox*>(QStringLiteral("Format"))->currentText();
            return true;
        },
        &keptOpen);
    SetNextFileName(examples + "snps.vcf.gz");
    main.ImportFile();
    // The compressed .vcf.gz file is still recognised as VCF.
    QCOMPARE(shownFormat, QStringLiteral("VCF"));
    QVERIFY(keptOpen);
    QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("a VCF file gives no positions"), qPrintable(shown.first()));
    QCOMPARE(main.workspace().Flags.DataLoaded, 0);

    // The filters of the batch tool: a value out of range is named and
    // marked; in range they leave SNPs out as --min-maf and --max-missing.
    AnswerImportDialog(
        [&](ImportDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("SampleSheet"))
                ->setText(examples + "snps-samples.csv");
            // A Minimum MAF of 0.6 lies outside the accepted 0 to 0.5, so the import is refused
            // with the dialog kept open.
            dialog.findChild<QLineEdit*>(QStringLiteral("MinMaf"))->setText("0.6");
            return true;
        },
        &keptOpen);
    SetNextFileName(examples + "snps.vcf.gz");
    main.ImportFile();
    QVERIFY(keptOpen);
    QCOMPARE(messages_.Take(),
             QStringList{"The field \"Minimum MAF\" takes a number from 0 to 0.5."});
    AnswerImportDialog([&](ImportDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("SampleSheet"))
            ->setText(examples + "snps-samples.csv");
        dialog.findChild<QLineEdit*>(QStringLiteral("MinMaf"))->setText("0.05");
        // With both filters set, the summary must not report zero SNPs left out by --max-missing,
        // and fewer loci than the unfiltered 1984 remain.
        dialog.findChild<QLineEdit*>(QStringLiteral("MaxMissing"))->setText("0");
        return true;
    });
    SetNextFileName(examples + "snps.vcf.gz");
    main.ImportFile();
    shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(!shown.first().contains("left out by --max-missing: 0\n"), qPrintable(shown.first()));
    QVERIFY(main.workspace().Data.LocusCount < 1984);

    AnswerImportDialog([&](ImportDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("SampleSheet"))
            ->setText(examples + "snps-samples.csv");
        return true;
    });
    SetNextFileName(examples + "snps.vcf.gz");
    // Without filter values, 1984 of the 2000 records are kept, so 16 are dropped, 8 of them as
    // multiallelic.
    main.ImportFile();
    shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    for (const char* line : {"records read: 2000", "SNPs kept: 1984", "skipped, multiallelic: 8",
                             "samples in the file: 240, analysed: 240"}) {
        QVERIFY2(shown.first().contains(QString::fromLatin1(line)), qPrintable(shown.first()));
    }
    const Workspace& workspace = main.workspace();
    QCOMPARE(workspace.Data.DataKind, SampleDataKind::Multilocus);
    QCOMPARE(workspace.Data.SampleCount, 240);
    QCOMPARE(workspace.Data.LocusCount, 1984);
    // SNP data also fills the separate Snps block, whose SnpCount equals LocusCount here.
    QVERIFY(workspace.Data.Snps != nullptr);
    QCOMPARE(workspace.Data.Snps->genotypes.SnpCount(), std::size_t{1984});
    QCOMPARE(workspace.Data.Origin.SourceFormat, std::string("vcf"));
    // The window title names the imported file.
    QCOMPARE(main.windowTitle(), QStringLiteral("snps.vcf.gz - Tolmara"));
    QVERIFY(Enabled(main, "General"));
}

// QTEST_MAIN only defines main; the slot defined below it is already declared in the class, so it
// still runs.
QTEST_MAIN(ImportTest)
// FSTAT names no individual: its sheet's rows are matched in file order.
void ImportTest::anFstatFileTakesItsSheetInFileOrder() {
    MainWindow& main = *main_;
    const QString examples = QStringLiteral(TOLMARA_EXAMPLES_DIR "/");
    QString shownFormat;
    AnswerImportDialog([&](ImportDialog& dialog) {
        shownFormat = dialog.findChild<QComboBox*>(QStringLiteral("Format"))->currentText();
        dialog.findChild<QLineEdit*>(QStringLiteral("SampleSheet"))
            ->setText(examples + QStringLiteral("oaks-samples-in-file-order.csv"));
        // MatchSamples index 1 matches the sheet rows by file order, and the summary reports 240
        // matched that way.
        dialog.findChild<QComboBox*>(QStringLiteral("MatchSamples"))->setCurrentIndex(1);
        return true;
    });
    SetNextFileName(examples + QStringLiteral("oaks.dat"));
    main.ImportFile();

    QCOMPARE(shownFormat, QStringLiteral("FSTAT"));
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("in file order: 240")),
             qPrintable(shown.first()));
    QCOMPARE(main.workspace().Data.SampleCount, 240);
    QCOMPARE(main.workspace().Data.Origin.SourceFormat, std::string("fstat"));
}

#include "ImportTest.moc"
