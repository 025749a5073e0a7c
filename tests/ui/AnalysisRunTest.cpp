// The analysis dialogs and runs: option buttons and boxes, a complete run
// from the data file to the saved report, progress, cancel, refused runs,
// and what stays locked while a run is in progress.

#include "UiTestSupport.h"

#include "cli/CliApp.h"
#include "output/ResultsText.h"
#include "ui/NumberFields.h"
#include "ui/SummaryWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <memory>
#include <sstream>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A multilocus file large enough that a run with many permutations takes
// seconds: individuals on a grid, two loci.
QString WriteLargeGenotypeFile(const QTemporaryDir& folder, int individuals) {
    const QString path = folder.filePath("large.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QTextStream out(&file);
    out << "Large stand\r\n" << individuals << "\r\n2\r\nL1\r\nL2\r\n";
    for (int i = 0; i < individuals; ++i) {
        out << i + 1 << ' ' << (i % 20) * 3 << ' ' << (i / 20) * 3 << ' ' << 1 + i % 3 << ' '
            << 1 + i % 4 << ' ' << 1 + (i / 7) % 3 << ' ' << 2 << "\r\n";
    }
    return path;
}

QString WriteFile(const QTemporaryDir& folder, const char* name, const char* content) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return path;
}

} // namespace

class AnalysisRunTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    void init() { main_ = std::make_unique<MainWindow>(); }
    void cleanup() { main_.reset(); }

    void multilocusDialogDefaultsAndBoxes();
    void eachKindKeepsItsOwnMeasure();
    void missingAllelesSkippedFromTheDialog();
    void pairsWindowShowsTheLastRunsDiagnostics();
    void completeRunToSavedReport();
    void autocorrelationRFromItsButton();
    void progressFollowsThePermutations();
    void cancelKeepsPreviousResults();
    void savesFollowTheCurrentResults_data();
    void savesFollowTheCurrentResults();
    void refusedRunKeepsDialogOpen();
    void refusalsNameTheDialogsControls();
    void closingTheMainWindowStopsARun();
    void summaryWithMantelAndJackknifeAsTheBatchTool();
    void jsonOfAnImportAsTheBatchTool();
    void drawnSeedShownAndRepeatsTheRun();
    void permutationsBeyondTheMemoryAreRefused();
    void badSeedRefused_data();
    void badSeedRefused();

  private:
    // Loads a fixture and confirms the settings with these permutations
    // ("off" switches the test off) and classes.
    void Prepare(const QString& fileName, const QString& permutations, const QString& classes = "3",
                 const QString& classSize = "20") {
        LoadThrough(*main_, "Mgeno", fileName);
        main_->OpenGeneralSettings();
        if (permutations == "off") {
            Find<QCheckBox>(*main_, "frmGenerel", "Check2")->click();
        } else {
            Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(permutations);
        }
        Find<QLineEdit>(*main_, "frmGenerel", "Text2")->setText(classes);
        Find<QLineEdit>(*main_, "frmGenerel", "Text3")->setText(classSize);
        Click(*main_, "frmGenerel", "Command2");
        messages_.Take();
    }
    void Calculate(const char* measure) {
        main_->OpenAnalysisDialog(MenuKind::Multilocus);
        Click(*main_, "frmAn_ML", measure);
        Click(*main_, "frmAn_ML", "Command1");
    }

    MessageRecorder messages_;
    std::unique_ptr<MainWindow> main_;
};

void AnalysisRunTest::multilocusDialogDefaultsAndBoxes() {
    Prepare(Fixture("genotypes.txt"), "99");
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    QWidget* dialog = main_->windows().Find("frmAn_ML");
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(),
             QStringLiteral("Analysis Spatial Structure of Multilocus Genotypes and Haplotypes"));

    // A fresh program: the first measure, diploid, the two defaults shown.
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_ML", "Option1")->isChecked());
    for (const char* option : {"Option2", "Option3", "Option5"})
        QVERIFY2(!Find<QRadioButton>(*main_, "frmAn_ML", option)->isChecked(), option);
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_ML", "Option7")->isChecked());
    const AnalysisOptions& options = main_->workspace().Options;
    QCOMPARE(options.Ploidy, 2.0);
    QCOMPARE(Find<QLineEdit>(*main_, "frmAn_ML", "Text2")->text(), QStringLiteral("20"));
    QCOMPARE(Find<QLineEdit>(*main_, "frmAn_ML", "Text1")->text(), QStringLiteral("0.05"));
    QCOMPARE(options.MaxAllelesPerLocus, 20.0);
    QCOMPARE(options.MinAlleleFreq, 0.05);

    // The two fields are read at Calculate, strictly: a field that is not a
    // number is named and focused, and nothing runs.
    auto* text1 = Find<QLineEdit>(*main_, "frmAn_ML", "Text1");
    auto* text2 = Find<QLineEdit>(*main_, "frmAn_ML", "Text2");
    Click(*main_, "frmAn_ML", "Option1");
    text1->setText(QStringLiteral("0.1x"));
    Click(*main_, "frmAn_ML", "Command1");
    QCOMPARE(messages_.Take(), QStringList{"The field \"Minimum allele frequency (0-1)\" must hold "
                                           "a number (such as 12.5); \"0.1x\" is not one."});
    QVERIFY(!main_->run().IsRunning());
    QCOMPARE(dialog->focusWidget(), text1);
    QCOMPARE(options.MinAlleleFreq, 0.05);
    text1->setText(QStringLiteral("0,01"));
    text2->setText(QStringLiteral("30.5"));
    Click(*main_, "frmAn_ML", "Command1");
    QCOMPARE(messages_.Take(), QStringList{"The field \"Maximum  No. of alleles per locus\" must "
                                           "hold a whole number; \"30.5\" is not one."});
    QCOMPARE(dialog->focusWidget(), text2);
    QVERIFY(!main_->run().IsRunning());
    text2->setText(QStringLiteral("30"));
    Click(*main_, "frmAn_ML", "Command1");
    QCOMPARE(options.MinAlleleFreq, 0.01);
    QCOMPARE(options.MaxAllelesPerLocus, 30.0);
    QVERIFY(WaitForRunEnd(*main_));
    QTRY_VERIFY(main_->windows().Find("frmAn_ML") == nullptr);
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    dialog = main_->windows().Find("frmAn_ML");

    // One measure at a time across the frames.
    Click(*main_, "frmAn_ML", "Option2");
    Click(*main_, "frmAn_ML", "Option5");
    QVERIFY(!Find<QRadioButton>(*main_, "frmAn_ML", "Option2")->isChecked());
    QCOMPARE(options.AnalysisOption, 5.0);
    Click(*main_, "frmAn_ML", "Option6");
    QCOMPARE(options.Ploidy, 1.0);
    QVERIFY(!Find<QRadioButton>(*main_, "frmAn_ML", "Option7")->isChecked());

    // Cancel without a run closes the dialog; reopening loads it anew.
    Click(*main_, "frmAn_ML", "Command2");
    QVERIFY(main_->windows().Find("frmAn_ML") == nullptr);
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_ML", "Option5")->isChecked());
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_ML", "Option6")->isChecked());
    QCOMPARE(Find<QLineEdit>(*main_, "frmAn_ML", "Text2")->text(), QStringLiteral("30"));
}

void AnalysisRunTest::missingAllelesSkippedFromTheDialog() {
    // Individual 2 is missing at L1: compared, the pair (1, 2) shares
    // nothing there; skipped, L1 leaves its mean.
    QTemporaryDir folder;
    const QString data = WriteFile(folder, "missing.txt",
                                   "Missing\r\n3\r\n2\r\nL1\r\nL2\r\n"
                                   "1 0 0 1 2 1 1\r\n2 1 0 -1 -1 1 1\r\n3 2 0 1 2 2 2\r\n");
    Prepare(data, "off");
    Calculate("Option5");
    QVERIFY(WaitForRunEnd(*main_));
    QCOMPARE(messages_.Take().size(), 1); // the warning about -1
    const double compared = main_->workspace().Result.ReferenceValue;
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    QVERIFY(!Find<QCheckBox>(*main_, "frmAn_ML", "MissingSkip")->isChecked());
    Find<QCheckBox>(*main_, "frmAn_ML", "MissingSkip")->click();
    QVERIFY(main_->workspace().Options.SkipUntypedLoci);
    Calculate("Option5");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    // Pairs (1,2): L2 shares 2 -> 2; (1,3): 2 + 0 over two loci -> 1;
    // (2,3): L2 shares 0 -> 0. Compared: (0 + 2, 2 + 0, 0 + 0) / 2 loci.
    QCOMPARE(compared, (1.0 + 1 + 0) / 3);
    QCOMPARE(main_->workspace().Result.ReferenceValue, (2.0 + 1 + 0) / 3);
}

void AnalysisRunTest::pairsWindowShowsTheLastRunsDiagnostics() {
    Prepare(Fixture("genotypes.txt"), "off");
    MenuEntry(*main_, "DataPoints")->trigger();
    const int beforeRun = Find<QListWidget>(*main_, "frmDia2", "List1")->count();
    main_->windows().Find(QStringLiteral("frmDia2"))->close();
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    MenuEntry(*main_, "DataPoints")->trigger();
    const QStringList entries = ListEntries(Find<QListWidget>(*main_, "frmDia2", "List1"));
    QStringList expected = entries.mid(0, beforeRun);
    expected << QString()
             << QStringLiteral("Last run: distances of the pairs and samples taking part");
    for (const std::string& line : ClassDiagnosticsLines(main_->workspace().Result, '.'))
        expected << QString::fromStdString(line);
    QCOMPARE(entries, expected);
    QVERIFY(entries.last().startsWith(QStringLiteral("3    -    ")));
}

void AnalysisRunTest::eachKindKeepsItsOwnMeasure() {
    Prepare(Fixture("genotypes.txt"), "99");
    // The same number names different measures in different dialogs: a
    // choice in one must not select a measure in another, and every dialog
    // opens with a measure it shows, so Calculate never runs a hidden one.
    struct Dialog {
        MenuKind menu;
        const char* name;
        const char* first;
    };
    const Dialog dialogs[] = {{MenuKind::Multilocus, "frmAn_ML", "Option1"},
                              {MenuKind::Rapd, "frmAn_RAPD", "Option1"},
                              {MenuKind::Allel, "frmAn_AF", "Option1"},
                              {MenuKind::Quantitative, "frmAn_QT", "Option1"}};
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    Click(*main_, "frmAn_ML", "Option2");
    Click(*main_, "frmAn_ML", "Command2");
    for (const Dialog& dialog : dialogs) {
        main_->OpenAnalysisDialog(dialog.menu);
        const char* shown = dialog.menu == MenuKind::Multilocus ? "Option2" : dialog.first;
        QVERIFY2(Find<QRadioButton>(*main_, dialog.name, shown)->isChecked(), dialog.name);
        QVERIFY2(Find<QPushButton>(*main_, dialog.name, "Command1")->isEnabled(), dialog.name);
        QCOMPARE(main_->workspace().Options.AnalysisOption, QString(shown).mid(6).toDouble());
        Click(*main_, dialog.name, "Command2");
    }

    // Band sharing is shown beside Tanimoto; each dialog keeps its choice.
    main_->OpenAnalysisDialog(MenuKind::Rapd);
    QCOMPARE(Find<QRadioButton>(*main_, "frmAn_RAPD", "Option1")->text(),
             QStringLiteral("Band Sharing Distance"));
    Click(*main_, "frmAn_RAPD", "Option2");
    Click(*main_, "frmAn_RAPD", "Command2");
    main_->OpenAnalysisDialog(MenuKind::Allel);
    Click(*main_, "frmAn_AF", "Option3");
    Click(*main_, "frmAn_AF", "Command2");
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_ML", "Option2")->isChecked());
    QCOMPARE(main_->workspace().Options.AnalysisOption, 2.0);
    Click(*main_, "frmAn_ML", "Command2");
    main_->OpenAnalysisDialog(MenuKind::Rapd);
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_RAPD", "Option2")->isChecked());
    QCOMPARE(main_->workspace().Options.AnalysisOption, 2.0);
}

void AnalysisRunTest::autocorrelationRFromItsButton() {
    // Smouse & Peakall's r has its button beside the kinship measures.
    Prepare(Fixture("genotypes.txt"), "99");
    Calculate("Option10");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    const Workspace& workspace = main_->workspace();
    QCOMPARE(workspace.Flags.RunCompleted, 1);
    QCOMPARE(workspace.Result.AnalysisOption, 10.0);
    QVERIFY(workspace.Result.Autocorrelation.Run);
}

void AnalysisRunTest::completeRunToSavedReport() {
    // The whole road: file, settings with the test off, Calculate, report.
    Prepare(Fixture("genotypes.txt"), "off");
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    QTRY_VERIFY(main_->windows().Find("frmAn_ML") == nullptr);
    QCOMPARE(messages_.Take(), QStringList());
    const Workspace& workspace = main_->workspace();
    QCOMPARE(workspace.Flags.ResultsReady, 1);
    QCOMPARE(workspace.Result.ClassCount, 3);
    QCOMPARE(workspace.Result.DataSetName, std::string("Beech stand, eight trees"));

    QTemporaryDir folder;
    const QString report = folder.filePath("report.txt");
    SetNextFileName(report);
    MenuEntry(*main_, "SFile")->trigger();
    QCOMPARE(messages_.Take(), QStringList());
    const QByteArray written = ReadAll(report);
    QCOMPARE(written, QByteArray::fromStdString(FormatReport(workspace.Result, '.')));

    // The batch tool, given the same file and settings, writes the same report.
    const std::string data = Fixture("genotypes.txt").toStdString();
    const std::string batchReport = folder.filePath("batch.txt").toStdString();
    const char* argv[] = {
        "tolmara-cli", "--kind", "multilocus",   "--measure", "gregorius", "--no-permutation",
        "--classes",   "3",      "--class-size", "20",        "--report",  batchReport.c_str(),
        data.c_str()};
    std::ostringstream out, err;
    QCOMPARE(cli::RunCli(int(std::size(argv)), argv, out, err, cli::CliEnvironment{}), 0);
    QCOMPARE(ReadAll(QString::fromStdString(batchReport)), written);
    QVERIFY(written.contains("Distogram using mean Genetic Distance (Gregorius 1978)"));
    QVERIFY(written.endsWith("\r\n"));

    const QString csv = folder.filePath("results.csv");
    SetNextFileName(csv);
    MenuEntry(*main_, "Save_CSV")->trigger();
    QCOMPARE(ReadAll(csv), QByteArray::fromStdString(FormatCsv(workspace.Result, '.')));

    // A name typed without an extension gets the kind's own, and Start
    // Editor opens the report saved last (an editor that notes its
    // arguments stands in for the desktop's).
    SetNextFileName(folder.filePath("beech"));
    MenuEntry(*main_, "SFile")->trigger();
    QCOMPARE(ReadAll(folder.filePath("beech.txt")), written);
    QVERIFY(!QFileInfo::exists(folder.filePath("beech")));
    const QString noted = folder.filePath("editor-arguments");
    QFile editor(folder.filePath("mousepad"));
    QVERIFY(editor.open(QIODevice::WriteOnly));
    editor.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(noted).toLocal8Bit());
    editor.close();
    editor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", folder.path().toLocal8Bit());
    MenuEntry(*main_, "Editor")->trigger();
    qputenv("PATH", path);
    QTRY_COMPARE(ReadAll(noted), folder.filePath("beech.txt").toLocal8Bit() + "\n");
}

void AnalysisRunTest::summaryWithMantelAndJackknifeAsTheBatchTool() {
    // The inference boxes of the settings reach the run; Results > Show
    // Summary shows and saves what the batch tool's --summary writes; both
    // runs finish at one fixed date.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    const QString data = QStringLiteral(TOLMARA_EXAMPLES_DIR "/genotypes.txt");
    LoadThrough(*main_, "Mgeno", data);
    main_->OpenGeneralSettings();
    Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(QStringLiteral("99"));
    Find<QLineEdit>(*main_, "frmGenerel", "Text2")->setText(QStringLiteral("4"));
    Find<QLineEdit>(*main_, "frmGenerel", "Text3")->setText(QStringLiteral("150"));
    auto* correction = Find<QComboBox>(*main_, "frmGenerel", "CorrectionBox");
    correction->setCurrentIndex(correction->findText(QStringLiteral("progressive")));
    Find<QCheckBox>(*main_, "frmGenerel", "MantelCheck")->click();
    Find<QCheckBox>(*main_, "frmGenerel", "MantelLogCheck")->click();
    Find<QCheckBox>(*main_, "frmGenerel", "JackknifeCheck")->click();
    Click(*main_, "frmGenerel", "Command2");
    messages_.Take();
    // The seed typed into the dialog is the batch tool's --seed.
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    Find<QLineEdit>(*main_, "frmAn_ML", "SeedField")->setText(QStringLiteral("31"));
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    const Results& results = main_->workspace().Result;
    QVERIFY(results.Mantel.Run && results.Mantel.LogDistance);
    QCOMPARE(results.Jackknife.Loci, 10);

    MenuEntry(*main_, "ShowSummary")->trigger();
    auto* window = qobject_cast<SummaryWindow*>(main_->windows().Find("frmSummary"));
    QVERIFY(window != nullptr);
    QVERIFY(window->Text().contains(QStringLiteral("approximate ± 2 SE")));
    QTemporaryDir folder;
    const QString saved = folder.filePath("summary.txt");
    SetNextFileName(saved);
    Click(*main_, "frmSummary", "SaveSummary");
    QCOMPARE(messages_.Take(), QStringList());

    const std::string batchSummary = folder.filePath("batch.txt").toStdString();
    const std::string dataPath = data.toStdString();
    const char* argv[] = {"tolmara-cli",
                          "--kind",
                          "multilocus",
                          "--measure",
                          "gregorius",
                          "--permutations",
                          "99",
                          "--classes",
                          "4",
                          "--class-size",
                          "150",
                          "--seed",
                          "31",
                          "--correction",
                          "progressive",
                          "--mantel-log",
                          "--jackknife",
                          "--summary",
                          batchSummary.c_str(),
                          dataPath.c_str()};
    std::ostringstream out, err;
    QCOMPARE(cli::RunCli(int(std::size(argv)), argv, out, err, cli::CliEnvironment{}), 0);
    qunsetenv("SOURCE_DATE_EPOCH");
    QVERIFY(ReadAll(saved).contains(("  data file:           " + dataPath + "\n").c_str()));
    QCOMPARE(ReadAll(saved), ReadAll(QString::fromStdString(batchSummary)));

    // The JSON of the desktop names the chosen correction too.
    const QString json = folder.filePath("results.json");
    SetNextFileName(json);
    MenuEntry(*main_, "SaveJson")->trigger();
    QVERIFY(ReadAll(json).contains("\"correction\": \"progressive\""));
}

void AnalysisRunTest::jsonOfAnImportAsTheBatchTool() {
    // The bundled oaks imported with their sheet: the desktop's JSON keeps
    // what the import adds (sample names, format, allele codes) and names
    // the files read, as the batch tool's does, byte for byte. Both runs
    // finish at one fixed date.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    const std::string gen = TOLMARA_EXAMPLES_DIR "/oaks.gen";
    const std::string sheet = TOLMARA_EXAMPLES_DIR "/oaks-samples.csv";
    AnswerImportDialog([&](ImportDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("SampleSheet"))
            ->setText(QString::fromStdString(sheet));
        return true;
    });
    SetNextFileName(QString::fromStdString(gen));
    main_->ImportFile();
    main_->OpenGeneralSettings();
    Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(QStringLiteral("19"));
    Find<QLineEdit>(*main_, "frmGenerel", "Text2")->setText(QStringLiteral("3"));
    Find<QLineEdit>(*main_, "frmGenerel", "Text3")->setText(QStringLiteral("1.5"));
    Click(*main_, "frmGenerel", "Command2");
    messages_.Take();
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    Find<QLineEdit>(*main_, "frmAn_ML", "SeedField")->setText(QStringLiteral("5"));
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    QTemporaryDir folder;
    const QString saved = folder.filePath("desktop.json");
    SetNextFileName(saved);
    MenuEntry(*main_, "SaveJson")->trigger();
    QCOMPARE(messages_.Take(), QStringList());

    const std::string batch = folder.filePath("batch.json").toStdString();
    const char* argv[] = {
        "tolmara-cli", "--samples",      sheet.c_str(), "--kind",    "multilocus",  "--measure",
        "gregorius",   "--permutations", "19",          "--classes", "3",           "--class-size",
        "1.5",         "--seed",         "5",           "--json",    batch.c_str(), gen.c_str()};
    std::ostringstream out, err;
    QCOMPARE(cli::RunCli(int(std::size(argv)), argv, out, err, cli::CliEnvironment{}), 0);
    const QByteArray desktop = ReadAll(saved);
    qunsetenv("SOURCE_DATE_EPOCH");
    QVERIFY(desktop.contains("\"source_format\": \"genepop\""));
    for (const std::string& provenance :
         {"\"data_file\": \"" + gen + "\"", "\"sample_sheet\": \"" + sheet + "\"",
          std::string("\"run_date\": \"2023-11-14T22:13:20Z\"")})
        QVERIFY2(desktop.contains(provenance.c_str()), provenance.c_str());
    QCOMPARE(desktop, ReadAll(QString::fromStdString(batch)));
}

void AnalysisRunTest::drawnSeedShownAndRepeatsTheRun() {
    Prepare(Fixture("genotypes.txt"), "99");
    Calculate("Option2");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    const Results& results = main_->workspace().Result;
    const std::uint64_t drawn = results.Seed;
    const QString status = main_->findChild<QLabel*>("RunStatus")->text();
    QVERIFY2(status.startsWith(QStringLiteral("Finished in ")), qPrintable(status));
    QVERIFY2(status.endsWith(QStringLiteral(", seed %1").arg(drawn)), qPrintable(status));
    const std::string firstReport = FormatReport(results, '.');

    // The dialog still draws; given the drawn seed, the run repeats exactly.
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    auto* seed = Find<QLineEdit>(*main_, "frmAn_ML", "SeedField");
    QCOMPARE(seed->text(), QString());
    seed->setText(QString::number(drawn));
    Calculate("Option2");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    QCOMPARE(main_->workspace().Result.Seed, drawn);
    QCOMPARE(FormatReport(main_->workspace().Result, '.'), firstReport);
    // The seed stays in the dialog for the next run, until it is cleared.
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    QCOMPARE(Find<QLineEdit>(*main_, "frmAn_ML", "SeedField")->text(), QString::number(drawn));

    // Loading data takes the results and the status of their run away.
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    QCOMPARE(main_->findChild<QLabel*>("RunStatus")->text(), QString());
}

void AnalysisRunTest::permutationsBeyondTheMemoryAreRefused() {
    // 10^8 permutations of 1000 classes: 745 GiB of permutation values.
    // Asked first; No starts nothing and keeps the dialog.
    Prepare(Fixture("genotypes.txt"), "100000000", "1000", "1");
    messages_.AnswerQuestions(false);
    Calculate("Option1");
    QStringList asked = messages_.TakeQuestions();
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QStringLiteral("This run needs about 745.")),
             qPrintable(asked.first()));
    QVERIFY(!main_->run().IsRunning());
    QVERIFY(main_->windows().Find("frmAn_ML") != nullptr);
    QCOMPARE(messages_.Take(), QStringList());

    // Yes: the run's own check refuses what the memory cannot hold.
    messages_.AnswerQuestions(true);
    Click(*main_, "frmAn_ML", "Command1");
    QCOMPARE(messages_.TakeQuestions().size(), 1);
    QVERIFY(WaitForRunEnd(*main_));
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("This run needs about 745.")),
             qPrintable(shown.first()));
    QVERIFY2(shown.first().contains(QStringLiteral(
                 " GiB of memory for 100000000 permutations in 1000 distance classes, but only ")),
             qPrintable(shown.first()));
    QVERIFY(shown.first().endsWith(
        QStringLiteral("Use fewer permutations or classes, or close other programs.")));
    // Refused before the run: nothing changed and the dialog stays for a new count.
    QCOMPARE(main_->workspace().Flags.RunCompleted, 0);
    QVERIFY(main_->windows().Find("frmAn_ML") != nullptr);
}

void AnalysisRunTest::badSeedRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("trailing letter") << "99x";
    QTest::newRow("negative") << "-1";
    QTest::newRow("decimal") << "1.5";
    QTest::newRow("above 2^53 - 1") << "9007199254740992";
}

void AnalysisRunTest::badSeedRefused() {
    QFETCH(QString, text);
    Prepare(Fixture("genotypes.txt"), "99");
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    auto* seed = Find<QLineEdit>(*main_, "frmAn_ML", "SeedField");
    seed->setText(text);
    Calculate("Option1");
    QVERIFY(!main_->run().IsRunning());
    QCOMPARE(main_->workspace().Flags.RunCompleted, 0);
    QCOMPARE(messages_.Take(),
             QStringList{QStringLiteral("The field \"Seed\" must hold a whole number from 0 to "
                                        "9007199254740991, or nothing for a seed drawn at random; "
                                        "\"%1\" is not one.")
                             .arg(text)});
    QVERIFY(IsMarkedInvalid(seed));
    QCOMPARE(main_->windows().Find("frmAn_ML")->focusWidget(), seed);
}

void AnalysisRunTest::progressFollowsThePermutations() {
    Prepare(Fixture("genotypes.txt"), "200");
    QSignalSpy progress(&main_->run(), &AnalysisRun::Progress);
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toInt(), 200);
    QCOMPARE(progress.last().at(1).toInt(), 200);
    QCOMPARE(main_->workspace().Result.PermutationsDone, 200);
    QCOMPARE(main_->workspace().Flags.RunCompleted, 1);
    QVERIFY(Enabled(*main_, "SFile"));
}

void AnalysisRunTest::cancelKeepsPreviousResults() {
    Prepare(Fixture("genotypes.txt"), "99");
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    const std::string previousReport = FormatReport(main_->workspace().Result, '.');

    // A long run on a larger file, with other class limits.
    QTemporaryDir folder;
    Prepare(WriteLargeGenotypeFile(folder, 400), "2000000", "2", "25");
    QSignalSpy ended(&main_->run(), &AnalysisRun::Ended);
    Calculate("Option1");
    QVERIFY(main_->run().IsRunning());

    // While it runs: no load, no Calculate, no OK in the settings.
    QVERIFY(!Enabled(*main_, "Mgeno"));
    QVERIFY(!Enabled(*main_, "RAPD"));
    QVERIFY(!Find<QPushButton>(*main_, "frmAn_ML", "Command1")->isEnabled());
    main_->OpenGeneralSettings();
    QVERIFY(!Find<QPushButton>(*main_, "frmGenerel", "Command2")->isEnabled());
    main_->windows().Find("frmGenerel")->close();

    // Progress shows in the bar and as a percentage.
    QTRY_VERIFY_WITH_TIMEOUT(Find<QLineEdit>(*main_, "frmAn_ML", "Text3")->text().endsWith(" %"),
                             30000);
    QCOMPARE(Find<QProgressBar>(*main_, "frmAn_ML", "ProgressBar1")->maximum(), 2000000);
    // One figure: the share done, the time so far and, soon, the time left;
    // the status bar says the same.
    auto* bar = Find<QProgressBar>(*main_, "frmAn_ML", "ProgressBar1");
    QTRY_VERIFY_WITH_TIMEOUT(bar->text().endsWith(QStringLiteral(" left")), 30000);
    QVERIFY2(bar->text().startsWith(QStringLiteral("Permutation ")), qPrintable(bar->text()));
    QVERIFY2(bar->text().contains(QStringLiteral(" of 2000000 (")), qPrintable(bar->text()));
    QVERIFY2(bar->text().contains(QStringLiteral(" elapsed, about ")), qPrintable(bar->text()));
    QVERIFY(main_->findChild<QLabel*>("RunStatus")->text().startsWith("Permutation "));
    QVERIFY(main_->run().IsRunning());

    // Cancel closes the dialog at once; the run stops soon after.
    Click(*main_, "frmAn_ML", "Command2");
    QVERIFY(main_->windows().Find("frmAn_ML") == nullptr);
    QVERIFY(ended.wait(30000) || ended.size() == 1);

    const Workspace& workspace = main_->workspace();
    QCOMPARE(FormatReport(workspace.Result, '.'), previousReport);
    QCOMPARE(workspace.Classes.ClassUpper.size(), std::size_t{2}); // from the settings OK
    QCOMPARE(workspace.Flags.RunCompleted, 0);
    QCOMPARE(workspace.Flags.ResultsReady, 1);
    QVERIFY(Enabled(*main_, "Ergebnisse"));
    QVERIFY(!Enabled(*main_, "SFile"));
    QVERIFY(Enabled(*main_, "Mgeno"));
    QCOMPARE(messages_.Take(), QStringList());
}

void AnalysisRunTest::savesFollowTheCurrentResults_data() {
    QTest::addColumn<QString>("after");
    QTest::newRow("loading another file") << "load";
    QTest::newRow("confirming changed settings") << "settings";
    QTest::newRow("a cancelled run") << "cancel";
    QTest::newRow("during a run") << "running";
}

void AnalysisRunTest::savesFollowTheCurrentResults() {
    // Results belong to the data set and the settings of their run: once
    // those change, or while a new run may replace them, every save answers
    // "No results!" and writes nothing.
    QFETCH(QString, after);
    Prepare(Fixture("genotypes.txt"), "99");
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    QTemporaryDir folder;
    const QString csv = folder.filePath("results.csv");
    SetNextFileName(csv);
    main_->SaveCsv();
    QVERIFY(QFile::exists(csv));
    QFile::remove(csv);

    if (after == "load") {
        LoadThrough(*main_, "Mgeno", Fixture("genotypes-6pgd.txt"));
    } else if (after == "settings") {
        main_->OpenGeneralSettings();
        Find<QLineEdit>(*main_, "frmGenerel", "Text2")->setText(QStringLiteral("2"));
        Click(*main_, "frmGenerel", "Command2");
    } else {
        Prepare(WriteLargeGenotypeFile(folder, 400), "2000000", "2", "25");
        Calculate("Option1");
        QVERIFY(main_->run().IsRunning());
        if (after == "cancel") {
            Click(*main_, "frmAn_ML", "Command2");
            QVERIFY(WaitForRunEnd(*main_));
        }
    }
    messages_.Take();
    // Out of reach in the menus (the entry or the whole "&Results")...
    for (const char* entry : {"SFile", "Save_CSV", "SaveJson", "ShowGraph", "ShowSummary"})
        QVERIFY2(!Enabled(*main_, entry) || !Enabled(*main_, "Ergebnisse"), entry);
    // ...and refused by the commands, which a menu system may still deliver.
    for (void (MainWindow::*save)() :
         {&MainWindow::SaveCsv, &MainWindow::SaveReport, &MainWindow::SaveJson,
          &MainWindow::ShowGraph, &MainWindow::ShowSummary}) {
        SetNextFileName(csv);
        (main_.get()->*save)();
        QCOMPARE(messages_.Take(), QStringList{kNoResults});
        QVERIFY(!QFile::exists(csv));
    }
    QVERIFY(main_->windows().Find("frmGraph") == nullptr);
    QVERIFY(main_->windows().Find("frmSummary") == nullptr);
    SetNextFileName(QString()); // not taken by any dialog
    main_->run().CancelAndWait();
}

void AnalysisRunTest::refusedRunKeepsDialogOpen() {
    // MORAN's index with allele codes above the maximum cannot be computed.
    Prepare(Fixture("genotypes.txt"), "99");
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    Find<QLineEdit>(*main_, "frmAn_ML", "Text2")->setText(QStringLiteral("3"));
    Click(*main_, "frmAn_ML", "Option2");
    Click(*main_, "frmAn_ML", "Command1");
    QVERIFY(WaitForRunEnd(*main_));
    QCOMPARE(messages_.Take(),
             QStringList{QStringLiteral(
                 "Individual 1, locus 1 (AAP-B): allele code 4 is outside the whole numbers 0 to "
                 "3; deselect the locus or raise \"Maximum  No. of alleles per locus\".")});
    QCOMPARE(main_->workspace().Flags.ResultsReady, 0);
    QCOMPARE(main_->workspace().Flags.RunCompleted, 0);

    // The dialog stays for the correction, and the corrected run goes through.
    QVERIFY(main_->windows().Find("frmAn_ML") != nullptr);
    QVERIFY(Find<QPushButton>(*main_, "frmAn_ML", "Command1")->isEnabled());
    Find<QLineEdit>(*main_, "frmAn_ML", "Text2")->setText(QStringLiteral("20"));
    Click(*main_, "frmAn_ML", "Command1");
    QVERIFY(WaitForRunEnd(*main_));
    QCOMPARE(main_->workspace().Flags.ResultsReady, 1);
    QTRY_VERIFY(main_->windows().Find("frmAn_ML") == nullptr);
}

void AnalysisRunTest::refusalsNameTheDialogsControls() {
    QTemporaryDir folder;
    // Missing alleles at both loci: every locus is named in one message.
    Prepare(WriteFile(folder, "missing.txt",
                      "Missing\n3\n2\nA\nB\n1 0 0 1 2 1 1\n2 50 0 -1 2 1 2\n"
                      "3 0 50 1 1 -1 -1\n"),
            "9");
    Calculate("Option3");
    QVERIFY(WaitForRunEnd(*main_));
    QCOMPARE(messages_.Take(),
             QStringList{QStringLiteral(
                 "Missing alleles (-1) at loci 1 (A) in 1 individual, 2 (B) in 1 individual. The "
                 "correlograms need every allele typed at the selected loci; deselect these loci "
                 "in the General Settings, or tick \"Fill missing alleles with the locus mean\" "
                 "in the analysis dialog.")});
    // The box the message names lets the same run through, its missing
    // alleles filled.
    auto* fill = Find<QCheckBox>(*main_, "frmAn_ML", "MissingMean");
    QCOMPARE(fill->text(), QStringLiteral("Fill missing alleles with the locus mean"));
    fill->click();
    Click(*main_, "frmAn_ML", "Command1");
    QVERIFY(WaitForRunEnd(*main_));
    messages_.Take();
    QCOMPARE(main_->workspace().Flags.RunCompleted, 1);
    QCOMPARE(main_->workspace().Result.FilledGenotypes, std::optional<long long>(2));
    QTRY_VERIFY(main_->windows().Find("frmAn_ML") == nullptr);

    // Every locus moved to the not-selected list.
    main_->OpenGeneralSettings();
    for (int pick = 0; pick < 2; ++pick) {
        auto* selected = Find<QListWidget>(*main_, "frmGenerel", "List1");
        ClickListEntry(selected, selected->item(0)->text());
        Click(*main_, "frmGenerel", "Command3");
    }
    Click(*main_, "frmGenerel", "Command2");
    messages_.Take();
    Calculate("Option1");
    QVERIFY(WaitForRunEnd(*main_));
    QCOMPARE(messages_.Take(),
             QStringList{QStringLiteral("No locus is selected; move at least one to the selected "
                                        "list in the General Settings.")});
    main_->windows().Close("frmAn_ML");

    // One tree: the settings are refused for the sample count, not a class size of 0.
    LoadThrough(*main_, "Mgeno", WriteFile(folder, "one.txt", "One\n1\n1\nA\n1 0 0 1 2\n"));
    main_->OpenGeneralSettings();
    Click(*main_, "frmGenerel", "Command2");
    QCOMPARE(messages_.Take(),
             QStringList{QStringLiteral(
                 "The data set has 1 sample(s); the analyses need at least two, to form a pair.")});
}

void AnalysisRunTest::closingTheMainWindowStopsARun() {
    QTemporaryDir folder;
    Prepare(WriteLargeGenotypeFile(folder, 400), "2000000", "2", "25");
    Calculate("Option1");
    QVERIFY(main_->run().IsRunning());
    // Asked first: No keeps the window and the run.
    messages_.AnswerQuestions(false);
    QVERIFY(!main_->close());
    QCOMPARE(messages_.TakeQuestions(),
             QStringList{"An analysis is still running. Stop it and close Tolmara?"});
    QVERIFY(main_->run().IsRunning());
    messages_.AnswerQuestions(true);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(main_->close());
    QCOMPARE(messages_.TakeQuestions().size(), 1);
    QVERIFY(!main_->run().IsRunning());
    QVERIFY2(timer.elapsed() < 20000, "the run stops between permutations");
    QCOMPARE(main_->workspace().Flags.ResultsReady, 0);
}

QTEST_MAIN(AnalysisRunTest)
#include "AnalysisRunTest.moc"
