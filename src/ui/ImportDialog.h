#pragma once
// The choices of File > Import...: the format of the chosen file (as
// recognised from its content, and changeable), whether its genotypes are
// analysed per individual or pooled into the allele frequencies of their
// populations, and an optional sample sheet that places the samples (a
// VCF file needs one: it gives no positions), matched by id or in file order.

#include "input/Importers.h"

#include <QDialog>

#include <optional>
#include <string>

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

  private:
    void ChooseSheet();

    QComboBox* format_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* sheet_ = nullptr;
    QComboBox* matching_ = nullptr;
};

} // namespace tolmara::ui
