/*
 * Builds the Import dialog as a single form: the file name, a format box preselected from the
 * recognised format, a note when nothing or a native file was recognised, the analysis kind, a
 * sample sheet path with Browse, the way samples match the sheet, and the VCF filters. The filters
 * are enabled only while VCF is the chosen format. Callers read the choices through accessors that
 * decode each box's item data. OK runs an attempt function the caller may set, and the dialog
 * closes only when it returns true.
 */
#include "ui/ImportDialog.h"

#include "ui/FileDialogs.h"
#include "ui/NumberFields.h"
#include "ui/UserFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolmara::ui {

namespace {

// Both the box's order and its choices come from this array; Native is not in it, so a native file
// leaves the first entry selected and shows the note.
constexpr DataFileFormat kFormats[] = {DataFileFormat::Genepop,   DataFileFormat::Genalex,
                                       DataFileFormat::Spagedi,   DataFileFormat::Fstat,
                                       DataFileFormat::Structure, DataFileFormat::Genetix,
                                       DataFileFormat::Vcf};

} // namespace

ImportDialog::ImportDialog(QWidget* parent, const QString& fileName,
                           std::optional<DataFileFormat> recognised, const QString& recognition)
    : QDialog(parent) {
    setObjectName(QString::fromLatin1(kName));
    setWindowTitle(QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    auto* file = new QLabel(fileName, this);
    file->setObjectName(QStringLiteral("File"));
    form->addRow(QStringLiteral("File:"), file);

    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("Format"));
    for (const DataFileFormat format : kFormats) {
        format_->addItem(QString::fromLatin1(FormatTitle(format)), static_cast<int>(format));
        // If no entry matches, the box stays on its first item, which QComboBox selects when that
        // item is added.
        if (recognised == format)
            format_->setCurrentIndex(format_->count() - 1);
    }
    form->addRow(QStringLiteral("&Format:"), format_);
    // The note shows the given reason when no format was recognised, and points to File > Load for
    // a native file.
    if (!recognised || *recognised == DataFileFormat::Native) {
        auto* note = new QLabel(recognised ? QStringLiteral("The file looks like a native data "
                                                            "file: File > Load reads it.")
                                           : recognition,
                                this);
        note->setObjectName(QStringLiteral("Recognition"));
        note->setWordWrap(true);
        form->addRow(QString(), note);
    }

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("Kind"));
    // Each item carries its SampleDataKind as data, which Kind() decodes.
    kind_->addItem(QStringLiteral("Multilocus genotypes of individuals"),
                   static_cast<int>(SampleDataKind::Multilocus));
    kind_->addItem(QStringLiteral("Allele frequencies of the populations (pooled)"),
                   static_cast<int>(SampleDataKind::Allel));
    form->addRow(QStringLiteral("&Analyse as:"), kind_);

    auto* sheetRow = new QHBoxLayout;
    sheet_ = new QLineEdit(this);
    sheet_->setObjectName(QStringLiteral("SampleSheet"));
    sheet_->setPlaceholderText(QStringLiteral("none: positions from the file (VCF needs one)"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("BrowseSheet"));
    connect(browse, &QPushButton::clicked, this, &ImportDialog::ChooseSheet);
    sheetRow->addWidget(sheet_, 1);
    sheetRow->addWidget(browse);
    // The label of a row of several controls needs its buddy named, or it
    // shows the '&' instead of underlining the key.
    auto* sheetLabel = new QLabel(QStringLiteral("&Sample sheet:"), this);
    sheetLabel->setBuddy(sheet_);
    form->addRow(sheetLabel, sheetRow);

    // Files that name individuals by their population (1, 1, ..., 17) or
    // not at all are placed by the sheet's rows in file order.
    matching_ = new QComboBox(this);
    matching_->setObjectName(QStringLiteral("MatchSamples"));
    // Index 0 matches by id and index 1 by order; MatchSamplesByOrder tests index 1, so this order
    // matters.
    matching_->addItem(QStringLiteral("by the id in the sheet's id column"));
    matching_->addItem(QStringLiteral("by order: the sheet's rows are the file's samples in turn"));
    form->addRow(QStringLiteral("&Match samples:"), matching_);

    // The filters of a VCF file; shown for that format only.
    minMaf_ = new QLineEdit(this);
    minMaf_->setObjectName(QStringLiteral("MinMaf"));
    minMaf_->setPlaceholderText(QStringLiteral("0 (none left out)"));
    minMaf_->setToolTip(QStringLiteral("Leave out SNPs whose minor allele frequency over the "
                                       "analysed samples is below this (0 to 0.5)"));
    form->addRow(QStringLiteral("Minimum MA&F:"), minMaf_);
    maxMissing_ = new QLineEdit(this);
    maxMissing_->setObjectName(QStringLiteral("MaxMissing"));
    maxMissing_->setPlaceholderText(QStringLiteral("none left out"));
    maxMissing_->setToolTip(
        QStringLiteral("Leave out SNPs with a larger share of missing calls (0 to 1)"));
    form->addRow(QStringLiteral("Maximum missing s&hare:"), maxMissing_);
    samplesSubset_ = new QCheckBox(QStringLiteral("Analyse only the sheet's samples"), this);
    samplesSubset_->setObjectName(QStringLiteral("SamplesSubset"));
    samplesSubset_->setToolTip(QStringLiteral(
        "Samples of the file not in the sheet are left out and counted (else they are an error)"));
    form->addRow(QString(), samplesSubset_);
    connect(format_, &QComboBox::currentIndexChanged, this, &ImportDialog::ShowFormatControls);
    // Called once here so the filters start enabled or disabled for the preselected format.
    ShowFormatControls();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    // accept is overridden, so OK goes through attempt_ before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

DataFileFormat ImportDialog::Format() const {
    return static_cast<DataFileFormat>(format_->currentData().toInt());
}

SampleDataKind ImportDialog::Kind() const {
    return static_cast<SampleDataKind>(kind_->currentData().toInt());
}

// A path of only spaces counts as no sheet.
std::optional<std::string> ImportDialog::SheetPath() const {
    const QString path = sheet_->text().trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return CorePath(path);
}

bool ImportDialog::MatchSamplesByOrder() const {
    return matching_->currentIndex() == 1;
}

void ImportDialog::ShowFormatControls() {
    const bool vcf = Format() == DataFileFormat::Vcf;
    for (QWidget* control : {static_cast<QWidget*>(minMaf_), static_cast<QWidget*>(maxMissing_),
                             static_cast<QWidget*>(samplesSubset_)})
        control->setEnabled(vcf);
}

// For any other format, default options come back without the filter fields being read.
std::optional<VcfReadOptions> ImportDialog::VcfFilters() {
    VcfReadOptions filters;
    if (Format() != DataFileFormat::Vcf)
        return filters;
    filters.samplesSubset = samplesSubset_->isChecked();
    // An empty field leaves nothing out.
    const auto read = [](QLineEdit* field, const QString& label, double high,
                         std::optional<double>& value) {
        if (field->text().trimmed().isEmpty())
            return true;
        const std::optional<double> number = ReadNumberField(field, label, NumberKind::Decimal);
        if (!number)
            return false;
        if (*number < 0 || *number > high) {
            RefuseField(field, QStringLiteral("The field \"%1\" takes a number from 0 to %2.")
                                   .arg(label, NumberBoxText(high)));
            return false;
        }
        value = number;
        return true;
    };
    // The minimum MAF falls back to 0 when blank, while maxMissing stays empty, meaning no limit.
    std::optional<double> minMaf;
    // The check stops at the first bad field, so a bad MAF is marked and the missing-share field
    // is not read.
    if (!read(minMaf_, QStringLiteral("Minimum MAF"), 0.5, minMaf) ||
        !read(maxMissing_, QStringLiteral("Maximum missing share"), 1, filters.maxMissing))
        return std::nullopt;
    filters.minMaf = minMaf.value_or(0);
    return filters;
}

void ImportDialog::accept() {
    // Without an attempt function, OK closes the dialog directly.
    if (attempt_ && !attempt_())
        return;
    QDialog::accept();
}

void ImportDialog::MarkSheet(const QString& message) {
    RefuseField(sheet_, message);
}

void ImportDialog::ChooseSheet() {
    // Cancelling the file dialog leaves the sheet field as it was.
    const QString fileName = ChooseOpenFileName(this);
    if (!fileName.isEmpty())
        sheet_->setText(fileName);
}

} // namespace tolmara::ui
