// The regression range of the kinship summary in the multilocus analysis
// dialog: offered for the kinship measures only, read strictly at
// Calculate, used by the run and its summary, and remembered between
// sessions like the dialog's other choices.

#include "UiTestSupport.h"

#include "analyses/RunSettings.h"
#include "ui/SummaryWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tolmara;
using namespace tolmara::ui;
using namespace tolmara::ui::test;

class KinshipDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { SilencePlatformNotices(); }
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        store_ =
            std::make_unique<QSettings>(folder_->filePath("tolmara.ini"), QSettings::IniFormat);
        main_ = std::make_unique<MainWindow>(store_.get());
    }
    void cleanup() {
        main_.reset();
        store_.reset();
        folder_.reset();
    }

    void regressionRangeForKinshipOnly();

  private:
    void Prepare() {
        LoadThrough(*main_, "Mgeno", Fixture("genotypes.txt"));
        main_->OpenGeneralSettings();
        Find<QLineEdit>(*main_, "frmGenerel", "Text1")->setText(QStringLiteral("99"));
        Find<QLineEdit>(*main_, "frmGenerel", "Text2")->setText(QStringLiteral("3"));
        Find<QLineEdit>(*main_, "frmGenerel", "Text3")->setText(QStringLiteral("20"));
        Click(*main_, "frmGenerel", "Command2");
        messages_.Take();
        main_->OpenAnalysisDialog(MenuKind::Multilocus);
    }
    QGroupBox* Range() { return Find<QGroupBox>(*main_, "frmAn_ML", "RegressionRange"); }
    QCheckBox* Restrict() { return Find<QCheckBox>(*main_, "frmAn_ML", "RegressionRangeCheck"); }
    QLineEdit* Low() { return Find<QLineEdit>(*main_, "frmAn_ML", "RegressionMin"); }
    QLineEdit* High() { return Find<QLineEdit>(*main_, "frmAn_ML", "RegressionMax"); }
    bool RunAndClose() {
        Click(*main_, "frmAn_ML", "Command1");
        if (!WaitForRunEnd(*main_))
            return false;
        messages_.Take();
        return QTest::qWaitFor([this] { return main_->windows().Find("frmAn_ML") == nullptr; });
    }
    QString SummaryText() {
        MenuEntry(*main_, "ShowSummary")->trigger();
        auto* window = qobject_cast<SummaryWindow*>(main_->windows().Find("frmSummary"));
        return window ? window->Text() : QString();
    }

    MessageRecorder messages_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<MainWindow> main_;
};

void KinshipDialogTest::regressionRangeForKinshipOnly() {
    Prepare();
    // Gregorius: the range is not offered; the kinship measures offer it,
    // its fields taking text once the box is checked.
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_ML", "Option1")->isChecked());
    QVERIFY(!Range()->isEnabled());
    for (const char* kinship : {"Option9", "Option8"}) {
        Click(*main_, "frmAn_ML", kinship);
        QVERIFY2(Range()->isEnabled(), kinship);
    }
    QVERIFY(!Restrict()->isChecked());
    QVERIFY(!Low()->isEnabled());
    Restrict()->click();
    QVERIFY(Low()->isEnabled() && High()->isEnabled());

    // Read strictly at Calculate: named, focused, nothing runs.
    Low()->setText(QStringLiteral("x"));
    High()->setText(QStringLiteral("40"));
    Click(*main_, "frmAn_ML", "Command1");
    QCOMPARE(
        messages_.Take(),
        QStringList{"The field \"DMIN\" must hold a number (such as 12.5); \"x\" is not one."});
    QVERIFY(!main_->run().IsRunning());
    Low()->setText(QStringLiteral("50"));
    Click(*main_, "frmAn_ML", "Command1");
    QCOMPARE(messages_.Take(), QStringList{"The regression range needs two distances with 0 <= "
                                           "DMIN < DMAX; it is 50 to 40."});
    QCOMPARE(main_->windows().Find("frmAn_ML")->focusWidget(), High());
    QVERIFY(!main_->run().IsRunning());

    // The run fits b over the range and its summary says so.
    Low()->setText(QStringLiteral("0"));
    QVERIFY(RunAndClose());
    const FsgsResults& fsgs = main_->workspace().Result.Fsgs;
    QVERIFY(fsgs.Run && fsgs.Range);
    QCOMPARE(*fsgs.Range, (std::pair<double, double>{0, 40}));
    QVERIFY(SummaryText().contains(QStringLiteral("at distances 0 to 40")));

    // The next session opens the dialog with the measure and the range.
    main_.reset();
    main_ = std::make_unique<MainWindow>(store_.get());
    Prepare();
    QVERIFY(Find<QRadioButton>(*main_, "frmAn_ML", "Option8")->isChecked());
    QVERIFY(Range()->isEnabled() && Restrict()->isChecked());
    QCOMPARE(Low()->text(), QStringLiteral("0"));
    QCOMPARE(High()->text(), QStringLiteral("40"));

    // Another measure's run leaves the range out (and keeps it for the
    // next kinship run).
    Click(*main_, "frmAn_ML", "Option1");
    QVERIFY(RunAndClose());
    QVERIFY(!main_->workspace().Result.Fsgs.Run);
    QVERIFY(DescribeRunSettings(RunSettingsOf(main_->workspace())).find("regression range") ==
            std::string::npos);
    QVERIFY(main_->workspace().Settings.Inference.RegressionRange.has_value());

    // Unchecked, b takes every pair again.
    main_->OpenAnalysisDialog(MenuKind::Multilocus);
    Click(*main_, "frmAn_ML", "Option8");
    QVERIFY(Restrict()->isChecked());
    Restrict()->click();
    QVERIFY(RunAndClose());
    QVERIFY(main_->workspace().Result.Fsgs.Run);
    QVERIFY(!main_->workspace().Result.Fsgs.Range);
}

QTEST_MAIN(KinshipDialogTest)
#include "KinshipDialogTest.moc"
