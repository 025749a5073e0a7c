/*
 * Asks which of four data kinds a native file holds, by a list dialog of the kinds' captions. An
 * answer scripted beforehand with SetNextDataKind is returned instead.
 */
#include "ui/DataKindChoice.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QStringList>

namespace tolmara::ui {

namespace {

// This is the order of the dialog's list; index 0, Multilocus, is preselected.
constexpr SampleDataKind kKinds[] = {SampleDataKind::Multilocus, SampleDataKind::Allel,
                                     SampleDataKind::Kontinuierlich, SampleDataKind::RAPD};

struct ScriptedKind {
    bool scripted = false;
    std::optional<SampleDataKind> kind;
};

ScriptedKind& Scripted() {
    static ScriptedKind scripted;
    return scripted;
}

} // namespace

QString DataKindCaption(SampleDataKind kind) {
    switch (kind) {
    case SampleDataKind::Multilocus:
        return QStringLiteral("Multilocus Genotypes/ Haplotypes of Individuals");
    case SampleDataKind::Allel:
        return QStringLiteral("Allele/ Haplotype Frequencies of Populations");
    case SampleDataKind::Kontinuierlich:
        return QStringLiteral("Quantitative Traits of Individuals or Populations");
    case SampleDataKind::RAPD:
        return QStringLiteral("RAPD/AFLP Data of Individuals");
    // None has no caption and gets an empty string.
    case SampleDataKind::None:
        break;
    }
    return {};
}

std::optional<SampleDataKind> ChooseDataKind(QWidget* parent, const QString& fileName) {
    // A scripted answer is used once: the flag is cleared first, so the following call shows the
    // dialog again.
    if (Scripted().scripted) {
        Scripted().scripted = false;
        return Scripted().kind;
    }
    QStringList captions;
    for (SampleDataKind kind : kKinds)
        captions.append(DataKindCaption(kind));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QStringLiteral("Load"),
        QStringLiteral("%1 holds data in this program's own format. Load it as:")
            .arg(QFileInfo(fileName).fileName()),
        captions, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    // Maps the chosen caption back to its kind by comparing captions, so the four captions must
    // differ from one another.
    for (SampleDataKind kind : kKinds) {
        if (DataKindCaption(kind) == chosen)
            return kind;
    }
    return std::nullopt;
}

void SetNextDataKind(std::optional<SampleDataKind> kind) {
    Scripted() = {true, kind};
}

} // namespace tolmara::ui
