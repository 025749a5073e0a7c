// The general settings dialog: defaults, the strict number fields, the
// co-ordinate boxes, the permutation switch, moving loci between the lists,
// what OK does, and Cancel/Escape leaving the Workspace as it was; the class
// scheme fields with the classes they propose, and distances from a matrix
// file.

#include "UiTestSupport.h"

#include "spatial/ClassScheme.h"
#include "spatial/DistanceClasses.h"
#include "spatial/SpatialDistance.h"
#include "ui/ElidedLabel.h"
#include "ui/GeneralSettingsDialog.h"
#include "ui/NumberFields.h"
#include "ui/UserFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

// Qt Test fixture for the general settings dialog. Each test function starts from a new MainWindow
// made by init and destroyed by cleanup, so no Workspace state carries from one test to the next.
// The helpers find dialog widgets by object name inside the "frmGenerel" window.
class SettingsDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before the first test function; init and cleanup run around every test function
    // and every data row.
    void initTestCase() { SilencePlatformNotices(); }
    // A new window per test means each test opens the dialog for the first time after its own
    // load, which firstOpeningProposesDefaults relies on.
    void init() { main_ = std::make_unique<MainWindow>(); }
    // Destroying the window here leaves nothing for the next init to inherit.
    void cleanup() { main_.reset(); }

    // For each pair here, Qt Test calls the _data slot to build named rows, then runs the matching
    // slot once per row, with init and cleanup around each run.
    void numberTexts_data();
    void numberTexts();
    void firstOpeningProposesDefaults();
    void numberFieldsAtOk_data();
    void numberFieldsAtOk();
    void noPermutationTest();
    void coordinateBoxes();
    void geographicNoticeSwitchesInOneClick();
    void movingALocusNamed6PGD();
    void movingSeveralLoci();
    void okValidatesThenWarnsInOrder();
    void cancelAndEscapeKeepNothing_data();
    void cancelAndEscapeKeepNothing();
    void confirmedSettingsSurviveReopening();
    void inferenceBoxes();
    void largeDataIsCountedOffTheInterfaceThread();
    void schemeFieldsFollowTheScheme();
    void schemeReachesSettingsAndRun_data();
    void schemeReachesSettingsAndRun();
    void badSchemeFieldsChangeNothing_data();
    void badSchemeFieldsChangeNothing();
    void proposedClassesBeforeOk();
    void pairsAtZeroNamedUnderTheStrictRule();
    void largeDataCountsProposedClassesOnRequest();
    void matrixFileInstalledByOkOnly();
    void refusedMatrixFileChangesNothing();
    void anotherFileGetsItsOwnClasses();

  private:
    // The load must come first: the dialog's proposals (range boxes, class size, locus list) are
    // checked against the positions that this load puts into the Workspace.
    void OpenSettings(const char* fixture, const char* loadEntry = "Mgeno") {
        LoadThrough(*main_, loadEntry, Fixture(fixture));
        main_->OpenGeneralSettings();
    }
    // These lookups search only inside "frmGenerel", so they find the current dialog after each
    // reopening rather than a widget from an earlier one.
    QLineEdit* Box(const char* name) { return Find<QLineEdit>(*main_, "frmGenerel", name); }
    QCheckBox* CheckBox(const char* name) { return Find<QCheckBox>(*main_, "frmGenerel", name); }
    QListWidget* List(const char* name) { return Find<QListWidget>(*main_, "frmGenerel", name); }
    // Returns a reference to the live settings, so a later read sees whatever OK last wrote;
    // cancelAndEscapeKeepNothing copies it to keep the earlier values.
    GeneralSettings& Settings() { return main_->workspace().Settings; }
    // qobject_cast gives null for a null pointer, so a null result means no dialog window is
    // registered; tests use this to see that the dialog has closed.
    QDialog* Dialog() { return qobject_cast<QDialog*>(main_->windows().Find("frmGenerel")); }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(*main_, "frmGenerel", name); }
    QRadioButton* Radio(const char* name) { return Find<QRadioButton>(*main_, "frmGenerel", name); }
    QTableWidget* Preview() {
        return Find<QTableWidget>(*main_, "frmGenerel", "ClassPreviewTable");
    }
    // Reads one column of the proposed-classes table, top to bottom. Each cell of that column must
    // hold an item, since its text is read without a check.
    QStringList PreviewColumn(int column) {
        QStringList texts;
        for (int row = 0; row < Preview()->rowCount(); ++row)
            texts.append(Preview()->item(row, column)->text());
        return texts;
    }
    // Command2 is the OK button; largeDataIsCountedOffTheInterfaceThread finds it under the same
    // name.
    void Ok() { Click(*main_, "frmGenerel", "Command2"); }
    // FullText is read rather than the label's shown text, so the startsWith checks see the whole
    // note. The search covers the whole main window, so the note can be read while no dialog is
    // open, as in anotherFileGetsItsOwnClasses straight after a load.
    QString ProposalNote() {
        return main_->findChild<ElidedLabel*>(QStringLiteral("ProposalNote"))->FullText();
    }
    QFrame* PreviousFrame() { return Find<QFrame>(*main_, "frmGenerel", "PreviousClassesFrame"); }
    // The planar distances of the loaded positions times `scale`, with all
    // their digits, as N rows of N numbers; `asymmetric` spoils one entry.
    QString WriteMatrix(const QTemporaryDir& folder, double scale, bool asymmetric = false) {
        // Reads the loaded positions, so it must be called after OpenSettings or LoadThrough.
        const DataSetFields& data = main_->workspace().Data;
        // The file name is fixed; refusedMatrixFileChangesNothing expects the reader's message to
        // contain it.
        const QString path = folder.filePath(QStringLiteral("distances.txt"));
        QFile file(path);
        // If the file cannot be opened, the returned path is empty.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        QTextStream out(&file);
        // Seventeen significant digits are enough to read each double back unchanged, so the
        // installed matrix equals the distances computed here.
        out.setRealNumberPrecision(17);
        // Writes N rows of N numbers, with N the sample count. The diagonal is 0, because hypot(0,
        // 0) is 0.
        for (int a = 0; a < data.SampleCount; ++a) {
            for (int b = 0; b < data.SampleCount; ++b) {
                double d =
                    scale * std::hypot(data.PosX[a] - data.PosX[b], data.PosY[a] - data.PosY[b]);
                // Only entry (0, 1) is raised and (1, 0) is left as it is, so the two no longer
                // match.
                if (asymmetric && a == 0 && b == 1)
                    d += 1;
                // A blank goes before every number except the first in a row.
                out << (b > 0 ? " " : "") << d;
            }
            out << "\n";
        }
        return path;
    }

    // Declared before main_, so it is built before the window and destroyed after it. Take hands
    // back the messages collected since the previous Take; tests call it once to drop what loading
    // produced.
    MessageRecorder messages_;
    std::unique_ptr<MainWindow> main_;
};

// Each row gives the text, whether the field takes decimals (NumberKind::Decimal) or only whole
// numbers, whether parsing succeeds, and the value read. For refused rows the value is a
// placeholder of 0.
void SettingsDialogTest::numberTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("decimals");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "1000" << false << true << 1000.0;
    QTest::newRow("blanks around") << " 1000 " << false << true << 1000.0;
    QTest::newRow("grouped as the locale writes it") << "1,000" << false << true << 1000.0;
    // A minus sign passes the parse; whether a negative count is allowed is decided when OK checks
    // ranges.
    QTest::newRow("negative whole, range checked later") << "-3" << false << true << -3.0;
    QTest::newRow("number then letter") << "99x" << false << false << 0.0;
    QTest::newRow("exponent then letter") << "1e9x" << true << false << 0.0;
    QTest::newRow("letters") << "abc" << false << false << 0.0;
    QTest::newRow("letters where decimals go") << "abc" << true << false << 0.0;
    QTest::newRow("empty") << "" << false << false << 0.0;
    QTest::newRow("blank") << "  " << true << false << 0.0;
    // A whole field refuses both decimal separators. "12,5" is refused here, yet "1,000" is read
    // as 1000.
    QTest::newRow("decimals in a whole field") << "12.5" << false << false << 0.0;
    QTest::newRow("decimal comma in a whole field") << "12,5" << false << false << 0.0;
    QTest::newRow("blank inside") << "1 000" << false << false << 0.0;
    QTest::newRow("decimal point") << "12.5" << true << true << 12.5;
    // The decimal kind takes a comma as well as a point: "12,5" and "12.5" both give 12.5.
    QTest::newRow("decimal comma") << "12,5" << true << true << 12.5;
    QTest::newRow("fraction only") << ".5" << true << true << 0.5;
    QTest::newRow("exponent") << "1e3" << true << true << 1000.0;
    QTest::newRow("two points") << "1.2.3" << true << false << 0.0;
    // Mixing a group comma with a decimal point is refused, so "1,000.5" is not read as 1000.5.
    QTest::newRow("comma and point") << "1,000.5" << true << false << 0.0;
    QTest::newRow("sign alone") << "-" << true << false << 0.0;
    // 1e999 is beyond the range of a double; the text is refused rather than read as infinity.
    QTest::newRow("infinity") << "1e999" << true << false << 0.0;
}

void SettingsDialogTest::numberTexts() {
    QFETCH(QString, text);
    QFETCH(bool, decimals);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    const std::optional<double> read =
        ParseNumberText(text, decimals ? NumberKind::Decimal : NumberKind::Whole);
    QCOMPARE(read.has_value(), accepted);
    // The value is compared only for accepted rows, because refused rows carry the placeholder.
    if (accepted)
        QCOMPARE(*read, value);
}

void SettingsDialogTest::firstOpeningProposesDefaults() {
    OpenSettings("genotypes.txt");
    const DataSetFields& data = main_->workspace().Data;
    // The range is computed with coordinate kind 1, the same kind that OK stores in CoordKind
    // below, so the expected class size and range texts match what the dialog proposes.
    const DistanceRangeResult range = DistanceRange(data.PosX, data.PosY, 1);

    QVERIFY(CheckBox("Check1")->isChecked());
    QVERIFY(!CheckBox("Check3")->isChecked());
    QCOMPARE(Box("Text1")->text(), QStringLiteral("1000"));
    QCOMPARE(Box("Text2")->text(), QStringLiteral("10"));
    QCOMPARE(Box("Text3")->text(), NumberBoxText(DefaultClassSize(range.high)));
    QCOMPARE(Box("Text4")->text(), QStringLiteral("95"));
    QCOMPARE(Box("Text6")->text(), PatternBoxText(range.low, 2));
    QCOMPARE(Box("Text7")->text(), PatternBoxText(range.high, 2));
    QVERIFY(Box("Text7")->text().contains('.'));
    // Each entry is written as its number, two blanks, then the locus name.
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "2  PGI-B"}));
    QCOMPARE(List("List2")->count(), 0);

    // OK takes the proposals over.
    Ok();
    QCOMPARE(Settings().CoordKind, 1.0);
    QCOMPARE(Settings().PermutationCount, 1000.0);
    QCOMPARE(Settings().ClassCount, 10.0);
    QCOMPARE(Settings().ClassSize, DefaultClassSize(range.high));
    // The confidence box shows 95, but the setting holds 100 minus it: 95 gives AlphaPct 5.
    QCOMPARE(Settings().AlphaPct, 5.0);
}

void SettingsDialogTest::numberFieldsAtOk_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<double>("expected");
    // Messages quote the field's label and the text as typed. An empty field gets the wording "it
    // is empty" instead of a quote.
    QTest::newRow("permutations 99x")
        << "Text1"
        << "99x"
        << "The field \"No. of permutations\" must hold a whole number; \"99x\" is not one." << 0.0;
    QTest::newRow("permutations abc")
        << "Text1"
        << "abc"
        << "The field \"No. of permutations\" must hold a whole number; \"abc\" is not one." << 0.0;
    QTest::newRow("permutations empty")
        << "Text1"
        << ""
        << "The field \"No. of permutations\" must hold a whole number; it is empty." << 0.0;
    QTest::newRow("permutations 1e9x")
        << "Text1"
        << "1e9x"
        << "The field \"No. of permutations\" must hold a whole number; \"1e9x\" is not one."
        << 0.0;
    QTest::newRow("class count 12,5")
        << "Text2"
        << "12,5"
        << "The field \"No. of distance classes\" must hold a whole number; \"12,5\" is not one."
        << 0.0;
    QTest::newRow("class size 1e9x")
        << "Text3"
        << "1e9x"
        << "The field \"Size of distance classes\" must hold a number (such as 12.5); \"1e9x\" is "
           "not one."
        << 0.0;
    QTest::newRow("confidence 9S")
        << "Text4"
        << "9S"
        << "The field \"Confidence interval [%]\" must hold a number (such as 12.5); \"9S\" is not "
           "one."
        << 0.0;
    QTest::newRow("permutations 99") << "Text1"
                                     << "99" << QString() << 99.0;
    // The leading blank in " 7" is accepted, as in the "blanks around" parse row.
    QTest::newRow("class count 7") << "Text2"
                                   << " 7" << QString() << 7.0;
    QTest::newRow("class size with comma") << "Text3"
                                           << "12,5" << QString() << 12.5;
    QTest::newRow("class size with point") << "Text3"
                                           << "12.5" << QString() << 12.5;
    // A confidence of 97,5 is read as 97.5 and stored as 100 − 97.5 = 2.5.
    QTest::newRow("confidence with comma") << "Text4"
                                           << "97,5" << QString() << 2.5;
}

void SettingsDialogTest::numberFieldsAtOk() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(double, expected);
    OpenSettings("genotypes.txt");
    // Drops the messages from loading, so only the messages OK produces are compared.
    messages_.Take();
    // The row holds the object name as a QString; the lookup helper takes a char pointer.
    QLineEdit* edit = Box(box.toLatin1().constData());
    edit->clear();
    // keyClicks types one character at a time, as a user would, so the field's edit handling runs
    // for each key.
    QTest::keyClicks(edit, typed);
    // Nothing is taken while typing.
    QCOMPARE(Settings().ClassCount, 0.0);
    Ok();

    if (!message.isEmpty()) {
        QCOMPARE(messages_.Take(), QStringList{message});
        QVERIFY(IsMarkedInvalid(edit));
        QCOMPARE(Dialog()->focusWidget(), edit);
        QVERIFY(Dialog() != nullptr);
        // A refused field writes nothing at all: SettingsDone stays 0, and PermutationCount stays
        // 0 even when another box is the one at fault.
        QCOMPARE(main_->workspace().Flags.SettingsDone, 0);
        QCOMPARE(Settings().PermutationCount, 0.0);
        // Editing the field takes the mark away.
        QTest::keyClick(edit, '1');
        QVERIFY(!IsMarkedInvalid(edit));
        return;
    }
    QVERIFY(Dialog() == nullptr);
    QCOMPARE(main_->workspace().Flags.SettingsDone, 1);
    const GeneralSettings& settings = Settings();
    // Maps the row's box to the setting it fills. Text4 maps to AlphaPct, so its expected value is
    // already 100 minus the typed confidence.
    const double actual = box == "Text1"   ? settings.PermutationCount
                          : box == "Text2" ? settings.ClassCount
                          : box == "Text3" ? settings.ClassSize
                                           : settings.AlphaPct;
    QCOMPARE(actual, expected);
}

void SettingsDialogTest::noPermutationTest() {
    OpenSettings("genotypes.txt");
    // The typed 250 is what the later switch-back must restore.
    Box("Text1")->setText(QStringLiteral("250"));
    // Switching the permutation test off empties the count to 0 and disables the box.
    CheckBox("Check2")->click();
    QCOMPARE(Box("Text1")->text(), QStringLiteral("0"));
    QVERIFY(!Box("Text1")->isEnabled());

    // Switching the test back on restores the count it cleared.
    CheckBox("Check2")->click();
    QCOMPARE(Box("Text1")->text(), QStringLiteral("250"));

    // The test is off again at OK, so 0 permutations and NoPermutation 1 are stored.
    CheckBox("Check2")->click();
    Ok();
    QCOMPARE(Settings().PermutationCount, 0.0);
    QCOMPARE(Settings().NoPermutation, 1);

    // The switch is remembered: reopening shows the test off; switching it
    // on then offers 500, as no count of this dialog was cleared.
    main_->OpenGeneralSettings();
    QVERIFY(CheckBox("Check2")->isChecked());
    QCOMPARE(Box("Text1")->text(), QStringLiteral("0"));
    CheckBox("Check2")->click();
    QCOMPARE(Box("Text1")->text(), QStringLiteral("500"));
    // The offered 500 is confirmed, and NoPermutation goes back to 0.
    Ok();
    QCOMPARE(Settings().PermutationCount, 500.0);
    QCOMPARE(Settings().NoPermutation, 0);
}

void SettingsDialogTest::geographicNoticeSwitchesInOneClick() {
    OpenSettings("traits.txt", "Quant");
    // One click on this button ticks Check3, clears Check1 and hides the notice. OK then stores
    // CoordKind 2, the kind that goes with Check3.
    Click(*main_, "frmGenerel", "UseGeographicButton");
    QVERIFY(CheckBox("Check3")->isChecked());
    QVERIFY(!CheckBox("Check1")->isChecked());
    QVERIFY(!Find<QFrame>(*main_, "frmGenerel", "GeographicNotice")->isVisibleTo(Dialog()));
    Ok();
    QCOMPARE(Settings().CoordKind, 2.0);

    // Positions in whole metres are X/Y: no notice.
    OpenSettings("genotypes.txt");
    QVERIFY(!Find<QFrame>(*main_, "frmGenerel", "GeographicNotice")->isVisibleTo(Dialog()));
}

void SettingsDialogTest::coordinateBoxes() {
    OpenSettings("traits.txt", "Quant");
    // These stands are placed in degrees: read as X/Y, the dialog says so.
    auto* notice = Find<QFrame>(*main_, "frmGenerel", "GeographicNotice");
    QVERIFY(notice->isVisibleTo(Dialog()));
    // A class size is typed by hand so the test can show whether clearing Check1 touches it.
    Box("Text3")->setText(QStringLiteral("7"));
    const QString planarMaximum = Box("Text7")->text();

    // Clearing the ticked box does nothing else: both boxes stay clear.
    CheckBox("Check1")->click();
    QVERIFY(!CheckBox("Check1")->isChecked());
    QVERIFY(!CheckBox("Check3")->isChecked());
    QCOMPARE(Box("Text3")->text(), QStringLiteral("7"));
    QCOMPARE(Box("Text7")->text(), planarMaximum);

    // Ticking the other box switches the rule and proposes a new class size.
    CheckBox("Check3")->click();
    QVERIFY(!CheckBox("Check1")->isChecked());
    const DataSetFields& data = main_->workspace().Data;
    // Ticking Check3 moves to coordinate kind 2. The range and the default class size are
    // recomputed for that kind, and they overwrite the typed 7.
    const DistanceRangeResult range = DistanceRange(data.PosX, data.PosY, 2);
    QCOMPARE(Box("Text7")->text(), PatternBoxText(range.high, 2));
    QVERIFY(Box("Text7")->text() != planarMaximum);
    QCOMPARE(Box("Text3")->text(), NumberBoxText(DefaultClassSize(range.high)));
    QVERIFY(!notice->isVisibleTo(Dialog()));
    Ok();
    QCOMPARE(Settings().CoordKind, 2.0);
    QCOMPARE(Settings().ClassSize, DefaultClassSize(range.high));

    // With the test off the switch keeps 0 permutations.
    main_->OpenGeneralSettings();
    // With the test switched off first, the move back to Check1 must not bring back a permutation
    // count.
    CheckBox("Check2")->click();
    CheckBox("Check1")->click();
    QCOMPARE(Box("Text1")->text(), QStringLiteral("0"));
    Ok();
    QCOMPARE(Settings().CoordKind, 1.0);
    QCOMPARE(Settings().PermutationCount, 0.0);
}

void SettingsDialogTest::movingALocusNamed6PGD() {
    OpenSettings("genotypes-6pgd.txt");
    // 6PGD starts with digits, so its list text "2  6PGD" has a digit on each side of the blanks.
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "2  6PGD", "3  PGI-B"}));

    // ">" before any entry was clicked changes nothing.
    Click(*main_, "frmGenerel", "Command3");
    QCOMPARE(List("List1")->count(), 3);

    // The pick is the entry's number, not digits formed with the name.
    ClickListEntry(List("List1"), QStringLiteral("2  6PGD"));
    // The pick reaches the Workspace settings as soon as the entry is clicked, before OK; the
    // expected value is 2, the entry's own number.
    QCOMPARE(Settings().SelectedPick, 2);
    Click(*main_, "frmGenerel", "Command3");
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "3  PGI-B"}));
    QCOMPARE(ListEntries(List("List2")), QStringList{"2  6PGD"});
    Ok();
    // LocusSelected has one entry per locus, in entry-number order. It is 1 for loci left in List1
    // and 0 for the one moved to List2.
    QCOMPARE(main_->workspace().Data.LocusSelected, (std::vector<int>{1, 0, 1}));

    // The pick survives closing and reopening; pressing again repeats it.
    main_->OpenGeneralSettings();
    QCOMPARE(ListEntries(List("List2")), QStringList{"2  6PGD"});
    // The remembered pick points at an entry already in List2; pressing ">" again adds no second
    // copy.
    Click(*main_, "frmGenerel", "Command3");
    QCOMPARE(ListEntries(List("List2")), QStringList{"2  6PGD"});

    ClickListEntry(List("List2"), QStringLiteral("2  6PGD"));
    Click(*main_, "frmGenerel", "Command4");
    // Moving back puts 6PGD into its numbered place between AAP-B and PGI-B, not at the end.
    QCOMPARE(ListEntries(List("List1")), (QStringList{"1  AAP-B", "2  6PGD", "3  PGI-B"}));
    Ok();
    QCOMPARE(main_->workspace().Data.LocusSelected, (std::vector<int>{1, 1, 1}));
}

void SettingsDialogTest::movingSeveralLoci() {
    OpenSettings("genotypes-6pgd.txt");
    QListWidget* selected = List("List1");
    // Two entries are selected by hand to show that ">" moves every selected entry, keeping their
    // order.
    selected->item(0)->setSelected(true);
    selected->item(2)->setSelected(true);
    Click(*main_, "frmGenerel", "Command3");
    QCOMPARE(ListEntries(List("List1")), QStringList{"2  6PGD"});
    QCOMPARE(ListEntries(List("List2")), (QStringList{"1  AAP-B", "3  PGI-B"}));
    // The moved entries stay selected: "<" takes them straight back.
    QCOMPARE(List("List2")->selectedItems().size(), 2);
    Click(*main_, "frmGenerel", "Command4");
    QCOMPARE(List("List1")->count(), 3);
    QCOMPARE(List("List2")->count(), 0);
}

void SettingsDialogTest::okValidatesThenWarnsInOrder() {
    OpenSettings("genotypes.txt");
    messages_.Take();

    // A setting that cannot be used: one clear message, the dialog stays.
    Box("Text2")->setText(QStringLiteral("0"));
    Ok();
    QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("distance classes"), qPrintable(shown.first()));
    QVERIFY(Dialog() != nullptr);
    QCOMPARE(main_->workspace().Flags.SettingsDone, 0);
    QCOMPARE(Settings().ClassCount, 0.0);

    // Classes too narrow to hold a pair: both warnings, "less than 20" first,
    // each naming its classes; the settings are accepted all the same and
    // the dialog closes.
    Box("Text2")->setText(QStringLiteral("3"));
    // Three classes of width 0.5 (typed with a decimal comma) hold no pair for this file, so both
    // warnings appear. "Less than 20" comes before "0 pairs", and each message names classes 1 to
    // 3. Warnings do not block OK.
    Box("Text3")->setText(QStringLiteral("0,5"));
    Ok();
    QCOMPARE(messages_.Take(),
             (QStringList{
                 "One or more distance classes have less than 20 pairs of individuals or pops!\n"
                 "Classes 1 to 3 have fewer than 20 pairs.",
                 "One or more distance classes have 0 pairs of individuals or pops!\n"
                 "Classes 1 to 3 have 0 pairs."}));
    QVERIFY(Dialog() == nullptr);
    QCOMPARE(main_->workspace().Flags.SettingsDone, 1);
    QCOMPARE(main_->workspace().Flags.MenuSettingsDone, 1);
    // ClassUpper has one upper limit per confirmed class: 3 for three classes.
    QCOMPARE(main_->workspace().Classes.ClassUpper.size(), std::size_t{3});

    // Two classes of 30: the 28 pairs lie within about 62, so only the
    // second class is thin and none is empty.
    main_->OpenGeneralSettings();
    Box("Text2")->setText(QStringLiteral("2"));
    Box("Text3")->setText(QStringLiteral("30"));
    Ok();
    // The expected message is built from the counts OK stored, so the check holds whichever class
    // is thin. The wording changes with the count: "Classes 1 and 2 have", "Class 1 has" or "Class
    // 2 has".
    const std::vector<double>& pairs = main_->workspace().Classes.PairsPerClass;
    QStringList expected;
    if (pairs[0] < 20 || pairs[1] < 20) {
        expected << QStringLiteral("One or more distance classes have less than 20 pairs of "
                                   "individuals or pops!\n") +
                        (pairs[0] < 20 && pairs[1] < 20 ? "Classes 1 and 2 have"
                         : pairs[0] < 20                ? "Class 1 has"
                                                        : "Class 2 has") +
                        " fewer than 20 pairs.";
    }
    QCOMPARE(messages_.Take(), expected);

    // One class holding all 28 pairs: no warning at all.
    main_->OpenGeneralSettings();
    Box("Text2")->setText(QStringLiteral("1"));
    // The fixture has 8 samples, so 8 × 7 / 2 = 28 pairs. One class of size 1000 holds all of
    // them, and 28 ≥ 20, so neither warning applies.
    Box("Text3")->setText(QStringLiteral("1000"));
    Ok();
    QCOMPARE(messages_.Take(), QStringList());
}

void SettingsDialogTest::cancelAndEscapeKeepNothing_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close box";
}

void SettingsDialogTest::cancelAndEscapeKeepNothing() {
    QFETCH(QString, way);
    OpenSettings("genotypes-6pgd.txt");
    // Confirming the proposals first gives values to compare once the draft below is thrown away.
    Ok();
    const GeneralSettings confirmed = Settings();
    messages_.Take();

    main_->OpenGeneralSettings();
    // Every edit below would be refused or stored if OK were pressed. Closing by any of the three
    // ways must neither check the fields (no message) nor store any of them.
    Box("Text1")->setText(QStringLiteral("abc"));
    Box("Text2")->setText(QStringLiteral("0"));
    Box("Text3")->setText(QStringLiteral("4,25"));
    CheckBox("Check2")->click();
    ClickListEntry(List("List1"), QStringLiteral("2  6PGD"));
    Click(*main_, "frmGenerel", "Command3");
    if (way == "Cancel") {
        // Command5 is the Cancel button.
        Click(*main_, "frmGenerel", "Command5");
    } else if (way == "Escape") {
        QTest::keyClick(Dialog(), Qt::Key_Escape);
    } else {
        Dialog()->close();
    }
    QVERIFY(Dialog() == nullptr);
    QCOMPARE(messages_.Take(), QStringList());
    QCOMPARE(Settings().PermutationCount, confirmed.PermutationCount);
    QCOMPARE(Settings().ClassCount, confirmed.ClassCount);
    QCOMPARE(Settings().ClassSize, confirmed.ClassSize);
    QCOMPARE(Settings().NoPermutation, 0);
    // The 6PGD move is undone as well: every locus stays selected.
    QCOMPARE(main_->workspace().Data.LocusSelected, (std::vector<int>{1, 1, 1}));

    // The dialog opens again with the values in force.
    main_->OpenGeneralSettings();
    // The reopened dialog shows the confirmed values, not the abandoned draft.
    QCOMPARE(Box("Text1")->text(), QStringLiteral("1000"));
    QCOMPARE(Box("Text2")->text(), QStringLiteral("10"));
    QVERIFY(!CheckBox("Check2")->isChecked());
    QCOMPARE(List("List1")->count(), 3);
}

void SettingsDialogTest::confirmedSettingsSurviveReopening() {
    OpenSettings("genotypes.txt");
    Box("Text2")->setText(QStringLiteral("7"));
    // Typed with a decimal comma, the class size comes back as "4.25" on reopening, written with a
    // point.
    Box("Text3")->setText(QStringLiteral("4,25"));
    Box("Text4")->setText(QStringLiteral("99"));
    Ok();
    // A confidence of 99 is stored as 100 − 99 = 1.
    QCOMPARE(Settings().AlphaPct, 1.0);

    main_->OpenGeneralSettings();
    QCOMPARE(Box("Text2")->text(), QStringLiteral("7"));
    QCOMPARE(Box("Text3")->text(), QStringLiteral("4.25"));
    QCOMPARE(Box("Text4")->text(), QStringLiteral("99"));
}

void SettingsDialogTest::inferenceBoxes() {
    OpenSettings("genotypes.txt");
    auto* correction = Find<QComboBox>(*main_, "frmGenerel", "CorrectionBox");
    QCOMPARE(correction->currentText(), QStringLiteral("holm"));
    QVERIFY(!CheckBox("MantelCheck")->isChecked());
    QVERIFY(!CheckBox("MantelLogCheck")->isEnabled()); // only with the Mantel test
    QVERIFY(!CheckBox("JackknifeCheck")->isChecked());

    correction->setCurrentIndex(correction->findText(QStringLiteral("bonferroni")));
    CheckBox("MantelCheck")->click();
    CheckBox("MantelLogCheck")->click();
    CheckBox("JackknifeCheck")->click();
    Ok();
    const InferenceSettings& inference = Settings().Inference;
    QCOMPARE(inference.MarkedCorrection, Correction::Bonferroni);
    QVERIFY(inference.MantelTest && inference.MantelLogDistance && inference.JackknifeOverLoci);

    // Reopened, the boxes show them; without the Mantel test the logarithm
    // goes too.
    main_->OpenGeneralSettings();
    // Found again rather than reusing the pointer taken from the earlier opening.
    correction = Find<QComboBox>(*main_, "frmGenerel", "CorrectionBox");
    QCOMPARE(correction->currentText(), QStringLiteral("bonferroni"));
    QVERIFY(CheckBox("MantelLogCheck")->isChecked());
    // Unticking the Mantel test while the logarithm is ticked makes OK store both as false.
    CheckBox("MantelCheck")->click();
    Ok();
    QVERIFY(!Settings().Inference.MantelTest && !Settings().Inference.MantelLogDistance);
}

void SettingsDialogTest::largeDataIsCountedOffTheInterfaceThread() {
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    // Enough samples for the background count; only positions matter here.
    DataSetFields& data = main_->workspace().Data;
    // Sample count is set to the dialog's threshold for counting in the background. Positions lie
    // on a grid 50 wide: for example, i = 123 gives (23, 2).
    const int samples = GeneralSettingsDialog::kCountInBackgroundFrom;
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
    // The button is clicked directly because the test checks that same button is disabled next.
    ok->click();
    // Counting: OK cannot be pressed again and the busy bar shows; the
    // settings are confirmed only when the count comes back.
    QVERIFY(!ok->isEnabled());
    QVERIFY(Find<QProgressBar>(*main_, "frmGenerel", "CountingProgress")->isVisible());
    QCOMPARE(main_->workspace().Flags.SettingsDone, 0);
    // Polls for up to 60000 ms, processing events while it waits, until the dialog has closed
    // after the background count returns.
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

void SettingsDialogTest::schemeFieldsFollowTheScheme() {
    OpenSettings("genotypes.txt");
    QComboBox* scheme = Combo("SchemeBox");
    QComboBox* boundary = Combo("BoundaryBox");
    // Scheme indexes used below: 0 is equal width, 1 equal count, 2 given limits.
    QCOMPARE(scheme->currentText(), QStringLiteral("Equal width"));
    QVERIFY(Box("Text2")->isEnabled() && Box("Text3")->isEnabled());
    QVERIFY(!Box("LimitsBox")->isEnabled());
    QVERIFY(boundary->isEnabled());
    QCOMPARE(boundary->currentIndex(), 0); // strict, as before
    // The upper rule is chosen while the scheme is equal width, so the later return to that scheme
    // has a choice to bring back.
    boundary->setCurrentIndex(1);

    // Equal count: no class size, the upper rule forced.
    scheme->setCurrentIndex(1);
    QVERIFY(Box("Text2")->isEnabled());
    QVERIFY(!Box("Text3")->isEnabled());
    QVERIFY(!boundary->isEnabled());
    QCOMPARE(boundary->currentIndex(), 1);

    // Given limits: neither count nor size.
    scheme->setCurrentIndex(2);
    QVERIFY(!Box("Text2")->isEnabled() && !Box("Text3")->isEnabled());
    QVERIFY(Box("LimitsBox")->isEnabled());

    // Back to equal width: the rule chosen for it comes back.
    boundary->setCurrentIndex(1);
    scheme->setCurrentIndex(0);
    QVERIFY(Box("Text2")->isEnabled() && Box("Text3")->isEnabled());
    QCOMPARE(boundary->currentIndex(), 1);
    // After switching to equal count, which forces the upper rule, returning to equal width
    // restores strict (index 0). The width scheme keeps its own rule apart from the forced one.
    boundary->setCurrentIndex(0);
    scheme->setCurrentIndex(1);
    scheme->setCurrentIndex(0);
    QCOMPARE(boundary->currentIndex(), 0);
}

void SettingsDialogTest::schemeReachesSettingsAndRun_data() {
    QTest::addColumn<int>("scheme"); // index in the scheme box
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("classCount");
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QString>("cap");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<double>>("expectedLimits");
    QTest::addColumn<double>("maxDistance");
    QTest::addColumn<bool>("fraction");
    // The enum kinds are stored as ints so they fit in the data rows and can be compared with
    // int(chosen.Kind).
    const int width = int(ClassSchemeKind::Width);
    const int count = int(ClassSchemeKind::Count);
    const int limits = int(ClassSchemeKind::Limits);
    QTest::newRow("equal count") << 1 << 1 << "4"
                                 << ""
                                 << "" << count << QList<double>() << 0.0 << false;
    QTest::newRow("given limits") << 2 << 1 << "10"
                                  << "20, 40.5"
                                  << "" << limits << QList<double>{20, 40.5} << 0.0 << false;
    // Semicolons separate the limits, so the decimal comma in "12,5" is read as 12.5; with commas
    // as separators, as in "20, 40.5", decimals use a point.
    QTest::newRow("given limits by semicolons")
        << 2 << 1 << "10"
        << "12,5; 40"
        << "" << limits << QList<double>{12.5, 40} << 0.0 << false;
    // A trailing % makes the cap a fraction: "50%" gives MaxDistance 0.5, with
    // MaxDistanceIsFraction true.
    QTest::newRow("equal width, upper rule, cap 50%")
        << 0 << 1 << "3"
        << ""
        << "50%" << width << QList<double>() << 0.5 << true;
    // The blanks in " 30 " are trimmed, giving an absolute cap of 30.
    QTest::newRow("equal count capped at 30")
        << 1 << 1 << "2"
        << ""
        << " 30 " << count << QList<double>() << 30.0 << false;
}

void SettingsDialogTest::schemeReachesSettingsAndRun() {
    QFETCH(int, scheme);
    QFETCH(int, boundary);
    QFETCH(QString, classCount);
    QFETCH(QString, limits);
    QFETCH(QString, cap);
    QFETCH(int, kind);
    QFETCH(QList<double>, expectedLimits);
    QFETCH(double, maxDistance);
    QFETCH(bool, fraction);
    OpenSettings("genotypes.txt");
    CheckBox("Check2")->click(); // no permutation test: the run is quick
    Box("Text2")->setText(classCount);
    // A class size of 20 goes into Text3 in every row, including schemes where that box is
    // disabled.
    Box("Text3")->setText(QStringLiteral("20"));
    Combo("SchemeBox")->setCurrentIndex(scheme);
    Combo("BoundaryBox")->setCurrentIndex(boundary);
    Box("LimitsBox")->setText(limits);
    Box("MaxDistanceBox")->setText(cap);
    Ok();
    messages_.Take();
    QVERIFY(Dialog() == nullptr);

    const Workspace& workspace = main_->workspace();
    const ClassScheme& chosen = workspace.Settings.Scheme;
    QCOMPARE(int(chosen.Kind), kind);
    // Every row chooses boundary index 1, so the upper rule is expected throughout.
    QCOMPARE(chosen.Boundary, BoundaryRule::Upper);
    QCOMPARE(chosen.Limits, std::vector<double>(expectedLimits.begin(), expectedLimits.end()));
    QCOMPARE(chosen.MaxDistance, maxDistance);
    QCOMPARE(chosen.MaxDistanceIsFraction, fraction);
    // The confirmed classes are the core's for these settings.
    const ClassLayout layout =
        ResolveClassLayout(workspace.Data.PosX, workspace.Data.PosY, workspace.Settings, true);
    QCOMPARE(workspace.Classes.ClassUpper, layout.limits.ClassUpper);
    QCOMPARE(workspace.Classes.PairsPerClass, layout.limits.PairsPerClass);

    // The run takes them over.
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    Click(*main_, "frmAn_ML", "Option1");
    Click(*main_, "frmAn_ML", "Command1");
    QVERIFY(WaitForRunEnd(*main_));
    QCOMPARE(workspace.Flags.ResultsReady, 1);
    QCOMPARE(int(workspace.Result.Scheme), kind);
    QCOMPARE(workspace.Result.Boundary, BoundaryRule::Upper);
    QCOMPARE(workspace.Result.ClassUpper, layout.limits.ClassUpper);
    QCOMPARE(workspace.Result.MaxDistance, layout.limits.MaxDistance);

    // Reopened, the dialog shows what is in force.
    main_->OpenGeneralSettings();
    QCOMPARE(Combo("SchemeBox")->currentIndex(), scheme);
    QCOMPARE(Combo("BoundaryBox")->currentIndex(), 1);
    // The box shows the cap as trimmed: " 30 " comes back as "30", while "50%" is shown unchanged.
    QCOMPARE(Box("MaxDistanceBox")->text(), cap.trimmed());
}

void SettingsDialogTest::badSchemeFieldsChangeNothing_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // %1 is replaced by the text as typed.
    const QString capMessage =
        "The field \"Maximum distance\" must be empty (no maximum) or hold a distance above 0, or "
        "a percentage above 0 and at most 100 followed by % (such as 50%); \"%1\" is not one.";
    QTest::newRow("limits not increasing")
        << "LimitsBox"
        << "20, 10"
        << "Class limits: Class limit 2 (10) must be above the limit before it (20): limits must "
           "increase.";
    QTest::newRow("limit not a number")
        << "LimitsBox"
        << "20, abc"
        << "The field \"Class limits\" must hold upper limits separated by commas (such as 50, "
           "100, 200); \"abc\" is not a number.";
    // Limits must be above 0, so a first limit of 0 is refused even though the list increases.
    QTest::newRow("limit at 0") << "LimitsBox"
                                << "0, 10"
                                << "Class limits: Class limit 1 (0) must be above 0.";
    // A blank limits field counts as giving no limits.
    QTest::newRow("no limits") << "LimitsBox"
                               << " "
                               << "Class limits: Give at least one class limit.";
    QTest::newRow("cap at 0") << "MaxDistanceBox"
                              << "0" << capMessage.arg("0");
    QTest::newRow("cap above 100%") << "MaxDistanceBox"
                                    << "150%" << capMessage.arg("150%");
    QTest::newRow("cap not a number") << "MaxDistanceBox"
                                      << "far" << capMessage.arg("far");
}

void SettingsDialogTest::badSchemeFieldsChangeNothing() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    OpenSettings("genotypes.txt");
    messages_.Take();
    Combo("SchemeBox")->setCurrentIndex(2);
    // Valid limits are entered first, so in each row only that row's field is wrong.
    Box("LimitsBox")->setText(QStringLiteral("10, 20"));
    QLineEdit* field = Box(box.toLatin1().constData());
    field->setText(typed);
    Ok();
    QCOMPARE(messages_.Take(), QStringList{message});
    QVERIFY(IsMarkedInvalid(field));
    QCOMPARE(Dialog()->focusWidget(), field);
    QCOMPARE(main_->workspace().Flags.SettingsDone, 0);
    // Nothing from the refused draft reaches the settings: the scheme stays equal width with no
    // limits and no cap.
    QCOMPARE(Settings().Scheme.Kind, ClassSchemeKind::Width);
    QVERIFY(Settings().Scheme.Limits.empty());
    QCOMPARE(Settings().Scheme.MaxDistance, 0.0);
    // The proposed classes say the same, without a message.
    QCOMPARE(Preview()->rowCount(), 0);
    QCOMPARE(Find<QLabel>(*main_, "frmGenerel", "ClassPreviewNote")->text(), message);
}

void SettingsDialogTest::proposedClassesBeforeOk() {
    OpenSettings("genotypes.txt");
    const DataSetFields& data = main_->workspace().Data;
    // Today's classes at first: 10 classes of the default size, counted
    // without being asked.
    QCOMPARE(Preview()->rowCount(), 10);
    QVERIFY(!Find<QPushButton>(*main_, "frmGenerel", "ShowClassesButton")->isVisible());
    // Under the default strict rule, the first class is open at 0, so its label starts with '('.
    QVERIFY(PreviewColumn(0).first().startsWith('('));

    // Given limits with the class beyond the last one; the cap drops it.
    Combo("SchemeBox")->setCurrentIndex(2);
    Box("LimitsBox")->setText(QStringLiteral("20, 40"));
    // Two limits give three rows: [0, 20] closed at 0 under the upper rule, (20, 40], and a last
    // class "> 40" for the pairs beyond the last limit.
    QCOMPARE(PreviewColumn(0), (QStringList{"[0, 20]", "(20, 40]", "> 40"}));
    // The copy is set to match the dialog's draft, so ResolveClassLayout gives the pair counts the
    // preview should show.
    GeneralSettings settings = Settings();
    settings.CoordKind = 1;
    settings.ClassCount = 10;
    settings.Scheme.Kind = ClassSchemeKind::Limits;
    settings.Scheme.Boundary = BoundaryRule::Upper;
    settings.Scheme.Limits = {20, 40};
    ClassLayout layout = ResolveClassLayout(data.PosX, data.PosY, settings, true);
    QStringList pairs;
    for (const double count : layout.limits.PairsPerClass)
        pairs.append(QString::number(count));
    QCOMPARE(PreviewColumn(1), pairs);
    QCOMPARE(pairs.size(), 3);

    // A cap of 40 drops the "> 40" class; the pairs it held are counted in the note instead.
    Box("MaxDistanceBox")->setText(QStringLiteral("40"));
    QCOMPARE(PreviewColumn(0), (QStringList{"[0, 20]", "(20, 40]"}));
    settings.Scheme.MaxDistance = 40;
    layout = ResolveClassLayout(data.PosX, data.PosY, settings, true);
    QVERIFY(layout.limits.PairsBeyondCap > 0);
    QCOMPARE(Find<QLabel>(*main_, "frmGenerel", "ClassPreviewNote")->text(),
             QStringLiteral("Pairs beyond the maximum distance 40: %1.")
                 .arg(layout.limits.PairsBeyondCap));

    // Equal count: K classes of about equal pair counts.
    Combo("SchemeBox")->setCurrentIndex(1);
    Box("MaxDistanceBox")->clear();
    Box("Text2")->setText(QStringLiteral("4"));
    QCOMPARE(Preview()->rowCount(), 4);
    int total = 0;
    for (const QString& count : PreviewColumn(1))
        total += count.toInt();
    // Equal count puts every pair into some class: the four counts add up to all 28 pairs.
    QCOMPARE(total, 28);
    QCOMPARE(messages_.Take(), QStringList());
}

void SettingsDialogTest::pairsAtZeroNamedUnderTheStrictRule() {
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    DataSetFields& data = main_->workspace().Data;
    // Moving sample 1 onto sample 0 creates exactly one pair at distance 0.
    data.PosX[1] = data.PosX[0];
    data.PosY[1] = data.PosY[0];
    main_->OpenGeneralSettings();
    auto* note = Find<QLabel>(*main_, "frmGenerel", "ClassPreviewNote");
    // Under the strict rule, class 1 leaves 0 out, so that pair falls in no class and the note
    // counts it.
    QCOMPARE(note->text(), QStringLiteral("Pairs at distance 0, in no class: 1."));
    // The upper rule puts them in class 1.
    Combo("BoundaryBox")->setCurrentIndex(1);
    QCOMPARE(note->text(), QString());
    QVERIFY(PreviewColumn(0).first().startsWith('['));
}

void SettingsDialogTest::largeDataCountsProposedClassesOnRequest() {
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    DataSetFields& data = main_->workspace().Data;
    data.SampleCount = GeneralSettingsDialog::kCountInBackgroundFrom;
    data.PosX.assign(data.SampleCount, 0);
    data.PosY.assign(data.SampleCount, 0);
    for (int i = 0; i < data.SampleCount; ++i) {
        data.PosX[i] = i % 50;
        data.PosY[i] = i / 50;
    }
    main_->OpenGeneralSettings();
    // At the background threshold, the preview is not counted on opening or on edits; the button
    // must be pressed.
    QVERIFY(Find<QPushButton>(*main_, "frmGenerel", "ShowClassesButton")->isVisible());
    QCOMPARE(Preview()->rowCount(), 0);
    Box("Text2")->setText(QStringLiteral("3"));
    QCOMPARE(Preview()->rowCount(), 0);
    Click(*main_, "frmGenerel", "ShowClassesButton");
    // Counted off the interface thread; an edit meanwhile drops the answer.
    QCOMPARE(Preview()->rowCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(Preview()->rowCount(), 3, 60000);
    // Any edit empties a preview already shown.
    Box("Text2")->setText(QStringLiteral("4"));
    QCOMPARE(Preview()->rowCount(), 0);
    Click(*main_, "frmGenerel", "ShowClassesButton");
    // An edit made while a requested count is running drops that count's answer. After the wait
    // the table is still empty, and a new request gives 5 rows.
    Box("Text2")->setText(QStringLiteral("5"));
    QTest::qWait(500);
    QCOMPARE(Preview()->rowCount(), 0);
    Click(*main_, "frmGenerel", "ShowClassesButton");
    QTRY_COMPARE_WITH_TIMEOUT(Preview()->rowCount(), 5, 60000);
}

void SettingsDialogTest::matrixFileInstalledByOkOnly() {
    OpenSettings("genotypes.txt");
    QTemporaryDir folder;
    // Every distance in the file is twice the planar one.
    const QString path = WriteMatrix(folder, 2);
    const QString positionsMaximum = Box("Text7")->text();
    const DataSetFields& data = main_->workspace().Data;
    const DistanceRangeResult range = DistanceRange(data.PosX, data.PosY, 1);
    QVERIFY(Radio("PositionsRadio")->isChecked());

    // Chosen: read at once; the range and the class size follow it.
    SetNextFileName(path);
    Radio("MatrixRadio")->click();
    QCOMPARE(messages_.Take(), QStringList());
    QVERIFY(Radio("MatrixRadio")->isChecked());
    // The range and proposed class size now follow the matrix: its maximum is 2 × range.high.
    QCOMPARE(Box("Text7")->text(), PatternBoxText(2 * range.high, 2));
    QCOMPARE(Box("Text3")->text(), NumberBoxText(DefaultClassSize(2 * range.high)));
    // Reading the file does not install it; the Workspace gets a matrix only at OK.
    QVERIFY(main_->workspace().Data.UserDistances == nullptr);

    // Cancel leaves none.
    Click(*main_, "frmGenerel", "Command5");
    QVERIFY(main_->workspace().Data.UserDistances == nullptr);

    // OK installs it with classes counted on its distances.
    main_->OpenGeneralSettings();
    // After Cancel, the reopened dialog shows the positions' maximum again.
    QCOMPARE(Box("Text7")->text(), positionsMaximum);
    SetNextFileName(path);
    Click(*main_, "frmGenerel", "MatrixButton");
    QVERIFY(Radio("MatrixRadio")->isChecked());
    Box("Text2")->setText(QStringLiteral("2"));
    // Two classes of 40 on doubled distances sort pairs as two classes of 20 on the positions do.
    // For example, a pair 15 apart is 30 in the matrix and lands in class 1 either way.
    Box("Text3")->setText(QStringLiteral("40"));
    Ok();
    messages_.Take();
    QVERIFY(Dialog() == nullptr);
    const auto matrix = main_->workspace().Data.UserDistances;
    QVERIFY(matrix != nullptr);
    QCOMPARE(matrix->size(), std::size_t(8));
    // Entry (0, 1) of the installed matrix is the doubled planar distance written by WriteMatrix.
    QCOMPARE((*matrix)(0, 1),
             2 * std::hypot(data.PosX[0] - data.PosX[1], data.PosY[0] - data.PosY[1]));
    // Twice the distances in classes of twice the size: the same counts.
    const ClassLimits halved = BuildClassLimits(2, 20);
    QCOMPARE(main_->workspace().Classes.PairsPerClass,
             CountPairsPerClass(data.PosX, data.PosY,
                                DistanceClassifier(1, halved.ClassLower, halved.ClassUpper)));

    // Reopened it is in force; back to the positions, OK drops it.
    main_->OpenGeneralSettings();
    QVERIFY(Radio("MatrixRadio")->isChecked());
    QCOMPARE(Box("Text7")->text(), PatternBoxText(2 * range.high, 2));
    // Going back to positions restores the positions' maximum at once, and OK removes the matrix.
    Radio("PositionsRadio")->click();
    QCOMPARE(Box("Text7")->text(), positionsMaximum);
    Ok();
    QVERIFY(main_->workspace().Data.UserDistances == nullptr);
}

void SettingsDialogTest::refusedMatrixFileChangesNothing() {
    OpenSettings("genotypes.txt");
    messages_.Take();
    QTemporaryDir folder;
    // The asymmetric matrix is refused when the file is read.
    const QString path = WriteMatrix(folder, 1, true);
    const QString maximum = Box("Text7")->text();
    const QString classSize = Box("Text3")->text();

    // A matrix that is not symmetric: the reader's message, no matrix.
    SetNextFileName(path);
    Radio("MatrixRadio")->click();
    const QStringList shown = messages_.Take();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("distances.txt")), qPrintable(shown.first()));
    QVERIFY2(shown.first().contains(QStringLiteral("symmetric")), qPrintable(shown.first()));
    // After a refused file, the radio button falls back to positions, and the range and class size
    // stay as they were.
    QVERIFY(Radio("PositionsRadio")->isChecked());
    QCOMPARE(Box("Text7")->text(), maximum);
    QCOMPARE(Box("Text3")->text(), classSize);

    // A cancelled file dialog: the positions stay.
    SetNextFileName(QString());
    Radio("MatrixRadio")->click();
    QVERIFY(Radio("PositionsRadio")->isChecked());
    QCOMPARE(messages_.Take(), QStringList());
    Ok();
    QVERIFY(main_->workspace().Data.UserDistances == nullptr);
}

void SettingsDialogTest::anotherFileGetsItsOwnClasses() {
    // Stands a few km apart, in values that may be longitude and latitude:
    // read as X/Y, as a first file always was.
    LoadThrough(*main_, "Quant", Fixture("traits.txt"));
    // The note is set on loading, before the dialog opens.
    QVERIFY2(ProposalNote().startsWith(QString::fromUtf8(
                 "Co-ordinates read as X/Y; every x is within ±180 and every y within ±90")),
             qPrintable(ProposalNote()));
    main_->OpenGeneralSettings();
    QVERIFY(CheckBox("Check1")->isChecked());
    // After the first file there are no previous classes to offer.
    QVERIFY(PreviousFrame()->isHidden());
    Box("Text2")->setText(QStringLiteral("2"));
    Box("Text3")->setText(QStringLiteral("0.5"));
    Ok();
    messages_.Take();
    // Confirming clears the proposal note.
    QCOMPARE(ProposalNote(), QString());

    // Trees over some 60 m: the file's own range and class size, with the
    // previous classes offered, not imposed.
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    const DataSetFields& data = main_->workspace().Data;
    const DistanceRangeResult range = DistanceRange(data.PosX, data.PosY, 1);
    QVERIFY2(ProposalNote().startsWith(
                 QString::fromUtf8("Co-ordinates read as X/Y: sample 1 has y = 148.55, outside "
                                   "±90. Proposed: 10 distance classes of ") +
                 NumberBoxText(DefaultClassSize(range.high))),
             qPrintable(ProposalNote()));
    QVERIFY(ProposalNote().contains(QStringLiteral("previous file's classes")));
    main_->OpenGeneralSettings();
    QCOMPARE(Box("Text2")->text(), QStringLiteral("10"));
    QCOMPARE(Box("Text3")->text(), NumberBoxText(DefaultClassSize(range.high)));
    QCOMPARE(Box("Text7")->text(), PatternBoxText(range.high, 2));
    QVERIFY(!PreviousFrame()->isHidden());
    Click(*main_, "frmGenerel", "PreviousClassesButton");
    QCOMPARE(Box("Text2")->text(), QStringLiteral("2"));
    QCOMPARE(Box("Text3")->text(), QStringLiteral("0.5"));
    // And back: the offer can be taken and left.
    Click(*main_, "frmGenerel", "PreviousClassesButton");
    QCOMPARE(Box("Text2")->text(), QStringLiteral("10"));
    QCOMPARE(Box("Text3")->text(), NumberBoxText(DefaultClassSize(range.high)));
    Click(*main_, "frmGenerel", "PreviousClassesButton");
    // Longitude and latitude are refused for these values, naming the first
    // sample out of range.
    CheckBox("Check3")->click();
    Ok();
    const QStringList refusal = messages_.Take();
    QCOMPARE(refusal.size(), 1);
    QVERIFY2(refusal.first().startsWith(QStringLiteral(
                 "Sample 1 lies at x = 154.69, y = 148.55, which is not a longitude")),
             qPrintable(refusal.first()));
    CheckBox("Check1")->click();
    Box("Text2")->setText(QStringLiteral("2"));
    Box("Text3")->setText(QStringLiteral("0.5"));
    Ok();
    messages_.Take();
    QCOMPARE(Settings().ClassCount, 2.0);
    QCOMPARE(Settings().ClassSize, 0.5);

    // Longitude and latitude chosen for a file stay for the next file whose
    // values allow them.
    LoadThrough(*main_, "Quant", Fixture("traits.txt"));
    main_->OpenGeneralSettings();
    CheckBox("Check3")->click();
    Ok();
    messages_.Take();
    LoadThrough(*main_, "Quant", Fixture("traits.txt"));
    QCOMPARE(Settings().CoordKind, 2.0);
    QVERIFY2(ProposalNote().startsWith(
                 QString::fromUtf8("Co-ordinates read as longitude/latitude: every x within "
                                   "±180 and every y within ±90.")),
             qPrintable(ProposalNote()));
    // No previous classes are offered when the confirmed ones equal the new proposal.
    QVERIFY(main_->PreviousChoices() == nullptr); // the same classes as proposed
    main_->OpenGeneralSettings();
    QVERIFY(CheckBox("Check3")->isChecked());
    QCOMPARE(Box("Text3")->text(),
             NumberBoxText(DefaultClassSize(DistanceRange(data.PosX, data.PosY, 2).high)));
    QVERIFY(PreviousFrame()->isHidden());
    // reject closes the dialog without keeping anything.
    Dialog()->reject();
    // Not for values that cannot be: X/Y, and the previous classes not
    // offered. A dialog left open with the previous file's draft is closed.
    main_->OpenGeneralSettings();
    // Loading with the dialog open closes it. For this file's values the kind falls back to 1, and
    // no previous classes are kept.
    LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
    QVERIFY(Dialog() == nullptr);
    QCOMPARE(Settings().CoordKind, 1.0);
    QVERIFY(main_->PreviousChoices() == nullptr);
}

QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
