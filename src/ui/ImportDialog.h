#pragma once
// The choices of File > Import...: the format of the chosen file (as
// recognised from its content, and changeable), whether its genotypes are
// analysed per individual or pooled into the allele frequencies of their
// populations, and an optional sample sheet that places the samples (a
// VCF file needs one: it gives no positions), matched by id or in file order.

#include "input/Importers.h"

#include "input/VcfReader.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tolmara::ui {

class ImportDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* kName = "ImportDialog";

    // `recognised` is the format found in the file's content, if any;
    // `recognition` says why none was found.
    ImportDialog(QWidget* parent, const QString& fileName, std::optional<DataFileFormat> recognised,
                 const QString& recognition);

    DataFileFormat Format() const;
    SampleDataKind Kind() const;
    std::optional<std::string> SheetPath() const; // absent: no sheet
    bool MatchSamplesByOrder() const;             // the sheet's rows in file order

    // The filters of a VCF file (minimum MAF, largest share of missing
    // calls, the sheet's samples only), as the batch tool's --min-maf,
    // --max-missing and --samples-subset. Nothing, with the field marked
    // and named, when a number field does not hold one in its range.
    std::optional<VcfReadOptions> VcfFilters();

    // OK tries the import: a refusal (a message already shown) keeps the
    // dialog open with the user's choices, so a wrong sheet or filter is
    // mended there rather than chosen anew.
    void SetImportAttempt(std::function<bool()> attempt) { attempt_ = std::move(attempt); }
    void accept() override;
    // Marks the sheet field, for a refusal that concerns the sheet.
    void MarkSheet(const QString& message);

  private:
    void ChooseSheet();
    void ShowFormatControls();

    QComboBox* format_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* sheet_ = nullptr;
    QComboBox* matching_ = nullptr;
    QLineEdit* minMaf_ = nullptr;
    QLineEdit* maxMissing_ = nullptr;
    QCheckBox* samplesSubset_ = nullptr;
    std::function<bool()> attempt_;
};

} // namespace tolmara::ui
