// The general settings dialog: defaults, the rules of its text boxes, the
// co-ordinate boxes, the permutation switch, moving loci between the lists,
// and what OK does.

#include "UiTestSupport.h"

#include "spatial/DistanceClasses.h"
#include "ui/LeadingNumber.h"
#include "ui/UserFormat.h"
#include "ui/frmGenerel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

class SettingsDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    void init() { main_ = std::make_unique<frmStart>(); }
    void cleanup() { main_.reset(); }

    void leadingNumber_data();
    void leadingNumber();
    void firstOpeningProposesDefaults();
    void textBoxRules_data();
    void textBoxRules();
    void noPermutationTest();
    void coordinateBoxes();
    void movingALocusNamed6PGD();
    void okValidatesThenWarnsInOrder();
    void settingsSurviveReopeningAndNewData();
    void largeDataIsCountedOffTheInterfaceThread();

  private:
    void OpenSettings(const char* fixture) {
        LoadThrough(*main_, "Mgeno", Fixture(fixture));
        main_->OpenGeneralSettings();
    }
    QLineEdit* Box(const char* name) { return Find<QLineEdit>(*main_, "frmGenerel", name); }
    QCheckBox* CheckBox(const char* name) { return Find<QCheckBox>(*main_, "frmGenerel", name); }
    QListWidget* List(const char* name) { return Find<QListWidget>(*main_, "frmGenerel", name); }
    GeneralSettings& Settings() { return main_->workspace().Settings; }

    MessageRecorder messages_;
    std::unique_ptr<frmStart> main_;
};

void SettingsDialogTest::leadingNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("plain");
    QTest::addColumn<double>("withComma");
    QTest::newRow("whole") << "1000" << 1000.0 << 1000.0;
    QTest::newRow("leading blank") << " 1000" << 1000.0 << 1000.0;
    QTest::newRow("blank inside") << "1 000" << 1000.0 << 1000.0;
    QTest::newRow("decimal comma") << "12,5" << 12.0 << 12.5;
    QTest::newRow("decimal point") << "12.5" << 12.5 << 12.5;
    QTest::newRow("letters") << "abc" << 0.0 << 0.0;
    QTest::newRow("empty") << "" << 0.0 << 0.0;
    QTest::newRow("number then letters") << "25x" << 25.0 << 25.0;
    QTest::newRow("sign and exponent") << "-1.5e2" << -150.0 << -150.0;
    QTest::newRow("exponent without digits") << "3e" << 3.0 << 3.0;
    QTest::newRow("fraction only") << ".5" << 0.5 << 0.5;
    QTest::newRow("second point ends it") << "1.2.3" << 1.2 << 1.2;
    QTest::newRow("sign alone") << "-" << 0.0 << 0.0;
}

void SettingsDialogTest::leadingNumber() {
    QFETCH(QString, text);
    QFETCH(double, plain);
    QFETCH(double, withComma);
    QCOMPARE(LeadingNumber(text), plain);
    QCOMPARE(LeadingNumberWithComma(text), withComma);
}

void SettingsDialogTest::firstOpeningProposesDefaults() {
    OpenSettings("genotypes.txt");
    const DataSetFields& data = main_->workspace().Data;
    const DistanceRangeResult range = DistanceRange(data.PosX, data.PosY, 1);

    QCOMPARE(Settings().CoordKind, 1.0);
    QVERIFY(CheckBox("Check1")->isChecked());
    QVERIFY(!CheckBox("Check3")->isChecked());
    QCOMPARE(Box("Text1")->text(), QStringLiteral("1000"));
    QCOMPARE(Box("Text2")->text(), QStringLiteral("10"));
    QCOMPARE(Settings().ClassSize, DefaultClassSize(range.high));
    QCOMPARE(Box("Text3")->text(), NumberBoxText(DefaultClassSize(range.high)));
    QCOMPARE(Box("Text4")->text(), QStringLiteral("95"));
    QCOMPARE(Settings().AlphaPct, 5.0);
    QCOMPARE(Box("Text6")->text(), PatternBoxText(range.low, 2));
    QCOMPARE(Box("Text7")->text(), PatternBoxText(range.high, 2));
    QVERIFY(Box("Text7")->text().contains('.'));
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "2  PGI-B"}));
    QCOMPARE(List("List2")->count(), 0);
}

void SettingsDialogTest::textBoxRules_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("expected");
    QTest::newRow("class size with comma") << "Text3"
                                           << "12,5"
                                           << "ClassSize" << 12.5;
    QTest::newRow("class size with point") << "Text3"
                                           << "12.5"
                                           << "ClassSize" << 12.5;
    QTest::newRow("class count stops at comma") << "Text2"
                                                << "12,5"
                                                << "ClassCount" << 12.0;
    QTest::newRow("permutations with blank") << "Text1"
                                             << "1 000"
                                             << "PermutationCount" << 1000.0;
    QTest::newRow("permutations of letters") << "Text1"
                                             << "many"
                                             << "PermutationCount" << 0.0;
    QTest::newRow("confidence with comma") << "Text4"
                                           << "97,5"
                                           << "AlphaPct" << 2.5;
    QTest::newRow("confidence above 100") << "Text4"
                                          << "120"
                                          << "AlphaPct" << -20.0;
}

void SettingsDialogTest::textBoxRules() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(double, expected);
    OpenSettings("genotypes.txt");
    QLineEdit* edit = Box(box.toLatin1().constData());
    edit->clear();
    // Written on every keystroke, as typed.
    QTest::keyClicks(edit, typed);
    const GeneralSettings& settings = Settings();
    const double actual = field == "ClassSize"          ? settings.ClassSize
                          : field == "ClassCount"       ? settings.ClassCount
                          : field == "PermutationCount" ? settings.PermutationCount
                                                        : settings.AlphaPct;
    QCOMPARE(actual, expected);
}

void SettingsDialogTest::noPermutationTest() {
    OpenSettings("genotypes.txt");
    CheckBox("Check2")->click();
    QCOMPARE(Box("Text1")->text(), QStringLiteral("0"));
    QCOMPARE(Settings().PermutationCount, 0.0);
    QCOMPARE(Settings().NoPermutation, 1);

    CheckBox("Check2")->click();
    QCOMPARE(Box("Text1")->text(), QStringLiteral("500"));
    QCOMPARE(Settings().PermutationCount, 500.0);
    QCOMPARE(Settings().NoPermutation, 0);

    // The switch is remembered: reopening shows the test off again.
    CheckBox("Check2")->click();
    main_->windows().Find("frmGenerel")->close();
    main_->OpenGeneralSettings();
    QVERIFY(CheckBox("Check2")->isChecked());
    QCOMPARE(Box("Text1")->text(), QStringLiteral("0"));
    QCOMPARE(Settings().PermutationCount, 0.0);
}

void SettingsDialogTest::coordinateBoxes() {
    OpenSettings("genotypes.txt");
    Box("Text3")->setText(QStringLiteral("7"));
    const QString planarMaximum = Box("Text7")->text();

    // Clearing the ticked box does nothing else: both boxes stay clear.
    CheckBox("Check1")->click();
    QVERIFY(!CheckBox("Check1")->isChecked());
    QVERIFY(!CheckBox("Check3")->isChecked());
    QCOMPARE(Settings().CoordKind, 1.0);
    QCOMPARE(Settings().ClassSize, 7.0);
    QCOMPARE(Box("Text7")->text(), planarMaximum);

    // Ticking the other box switches the rule and proposes a new class size.
    CheckBox("Check3")->click();
    QCOMPARE(Settings().CoordKind, 2.0);
    QVERIFY(!CheckBox("Check1")->isChecked());
    const DataSetFields& data = main_->workspace().Data;
    const DistanceRangeResult range = DistanceRange(data.PosX, data.PosY, 2);
    QCOMPARE(Box("Text7")->text(), PatternBoxText(range.high, 2));
    QVERIFY(Box("Text7")->text() != planarMaximum);
    QCOMPARE(Settings().ClassSize, DefaultClassSize(range.high));

    // With the test off the switch keeps 0 permutations.
    CheckBox("Check2")->click();
    CheckBox("Check1")->click();
    QCOMPARE(Settings().CoordKind, 1.0);
    QCOMPARE(Box("Text1")->text(), QStringLiteral("0"));
    QCOMPARE(Settings().PermutationCount, 0.0);
}

void SettingsDialogTest::movingALocusNamed6PGD() {
    OpenSettings("genotypes-6pgd.txt");
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "2  6PGD", "3  PGI-B"}));

    // ">" before any entry was clicked changes nothing.
    Click(*main_, "frmGenerel", "Command3");
    QCOMPARE(List("List1")->count(), 3);

    // The pick is the entry's number, not digits formed with the name.
    ClickListEntry(List("List1"), QStringLiteral("2  6PGD"));
    QCOMPARE(Settings().SelectedPick, 2);
    Click(*main_, "frmGenerel", "Command3");
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "3  PGI-B"}));
    QCOMPARE(ListEntries(List("List2")), QStringList{"2  6PGD"});
    QCOMPARE(main_->workspace().Data.LocusSelected, (std::vector<int>{1, 0, 1}));

    // The pick survives closing and reopening; pressing again repeats it.
    main_->windows().Find("frmGenerel")->close();
    main_->OpenGeneralSettings();
    QCOMPARE(ListEntries(List("List2")), QStringList{"2  6PGD"});
    Click(*main_, "frmGenerel", "Command3");
    QCOMPARE(main_->workspace().Data.LocusSelected, (std::vector<int>{1, 0, 1}));

    ClickListEntry(List("List2"), QStringLiteral("2  6PGD"));
    Click(*main_, "frmGenerel", "Command4");
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "2  6PGD", "3  PGI-B"}));
    QCOMPARE(main_->workspace().Data.LocusSelected, (std::vector<int>{1, 1, 1}));
}

void SettingsDialogTest::okValidatesThenWarnsInOrder() {
    OpenSettings("genotypes.txt");
    messages_.Take();

    // A setting that cannot be used: one clear message, the dialog stays.
    Box("Text2")->setText(QStringLiteral("0"));
    Click(*main_, "frmGenerel", "Command2");
    QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("distance classes"), qPrintable(shown.first()));
    QVERIFY(main_->windows().Find("frmGenerel") != nullptr);
    QCOMPARE(main_->workspace().Flags.SettingsDone, 0);

    // Classes too narrow to hold a pair: both warnings, "less than 20" first;
    // the settings are accepted all the same and the dialog closes.
    Box("Text2")->setText(QStringLiteral("3"));
    Box("Text3")->setText(QStringLiteral("0,5"));
    Click(*main_, "frmGenerel", "Command2");
    QCOMPARE(
        messages_.Take(),
        (QStringList{"One or more distance classes have less than 20 pairs of individuals or pops!",
                     "One or more distance classes have 0 pairs of individuals or pops!"}));
    QVERIFY(main_->windows().Find("frmGenerel") == nullptr);
    QCOMPARE(main_->workspace().Flags.SettingsDone, 1);
    QCOMPARE(main_->workspace().Flags.MenuSettingsDone, 1);
    QCOMPARE(main_->workspace().Classes.ClassUpper.size(), std::size_t{3});

    // One class holding all 28 pairs: no warning at all.
    main_->OpenGeneralSettings();
    Box("Text2")->setText(QStringLiteral("1"));
    Box("Text3")->setText(QStringLiteral("1000"));
    Click(*main_, "frmGenerel", "Command2");
    QCOMPARE(messages_.Take(), QStringList());
}

void SettingsDialogTest::settingsSurviveReopeningAndNewData() {
    OpenSettings("genotypes.txt");
    Box("Text2")->setText(QStringLiteral("7"));
    Box("Text3")->setText(QStringLiteral("4,25"));
    Box("Text4")->setText(QStringLiteral("99"));
    // The close box: nothing confirmed, every value kept.
    main_->windows().Find("frmGenerel")->close();
    QCOMPARE(main_->workspace().Flags.SettingsDone, 0);

    LoadThrough(*main_, "Mgeno", Fixture("genotypes-6pgd.txt"));
    main_->OpenGeneralSettings();
    QCOMPARE(Box("Text2")->text(), QStringLiteral("7"));
    QCOMPARE(Box("Text3")->text(), QStringLiteral("4.25"));
    QCOMPARE(Box("Text4")->text(), QStringLiteral("99"));
    QCOMPARE(Settings().AlphaPct, 1.0);
    QCOMPARE(List("List1")->count(), 3);
}

void SettingsDialogTest::largeDataIsCountedOffTheInterfaceThread() {
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    // Enough samples for the background count; only positions matter here.
    DataSetFields& data = main_->workspace().Data;
    const int samples = frmGenerel::kCountInBackgroundFrom;
    data.SampleCount = samples;
    data.PosX.clear();
    data.PosY.clear();
    for (int i = 0; i < samples; ++i) {
        data.PosX.push_back(i % 50);
        data.PosY.push_back(i / 50);
    }
    main_->OpenGeneralSettings();
    messages_.Take();
    Box("Text2")->setText(QStringLiteral("5"));
    Box("Text3")->setText(QStringLiteral("10"));
    auto* ok = Find<QPushButton>(*main_, "frmGenerel", "Command2");
    ok->click();
    // Counting: OK cannot be pressed again and the busy bar shows; the
    // settings are confirmed only when the count comes back.
    QVERIFY(!ok->isEnabled());
    QVERIFY(Find<QProgressBar>(*main_, "frmGenerel", "CountingProgress")->isVisible());
    QCOMPARE(main_->workspace().Flags.SettingsDone, 0);
    QTRY_VERIFY_WITH_TIMEOUT(main_->windows().Find("frmGenerel") == nullptr, 60000);
    QCOMPARE(main_->workspace().Flags.SettingsDone, 1);
    const std::vector<double>& pairs = main_->workspace().Classes.PairsPerClass;
    QCOMPARE(pairs.size(), std::size_t{5});
    // The same counts as on the interface thread.
    const ClassLimits limits = BuildClassLimits(5, 10);
    QCOMPARE(pairs,
             CountPairsPerClass(data.PosX, data.PosY,
                                DistanceClassifier(1, limits.ClassLower, limits.ClassUpper)));
}

QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
