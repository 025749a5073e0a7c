#pragma once
// The measures: one row for each measure of each data kind, holding all the
// program tells about a measure: its data kind and AnalysisOption (the
// numbers the Workspace keeps), its name in the batch tool and the JSON
// results, its report title, its axis label, its button in the analysis
// dialog and the factory of its unit. Every place that needs one of these
// reads this table, so adding a measure is one row here plus its unit.

#include "workspace/Workspace.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolmara {

class PairMeasure;

// Builds the unit that computes a measure on the loaded data; throws
// AnalysisRefusal when the measure is not defined on them.
using MeasureUnitFactory = std::unique_ptr<PairMeasure> (*)(const DataSetFields& data,
                                                            const AnalysisOptions& options);

// Where the analysis dialog of the data kind shows the measure's button.
enum class DialogPlace {
    None,         // no button: reached from the batch tool, or as an earlier choice kept
    Distograms,   // the frame "Calculation of distograms"
    Correlograms, // the frame "Calculation of correlograms", with its admission parameters
    Alone,        // a button of its own below the frames
};

struct MeasureInfo {
    SampleDataKind dataKind;
    double analysisOption;
    const char* name; // --measure and the JSON "measure"
    // Texts users' reports and dialogs have: kept exactly, misspellings
    // included.
    const char* reportTitle;
    const char* axisLabel; // y axis of the chart
    DialogPlace dialogPlace;
    const char* dialogCaption; // nullptr with DialogPlace::None
    MeasureUnitFactory makeUnit;
};

struct KindInfo {
    const char* name; // --kind and the JSON "kind"
    SampleDataKind dataKind;
    const char* description;           // the batch tool's help
    std::vector<MeasureInfo> measures; // in the order of the help and the dialogs
    // The measure a run computes when AnalysisOption matches no row of the
    // kind (an option kept from another kind's dialog), nullptr when such a
    // run is refused. Such a run's outputs name no measure unless
    // `anyOptionIsThisMeasure` holds.
    const char* otherOptionsRun = nullptr;
    // The kind has one measure, whatever the option says: reports and JSON
    // name it too.
    bool anyOptionIsThisMeasure = false;
};

const std::vector<KindInfo>& MeasureCatalog();

// Every measure of every kind, in table order (for tests and the benchmark).
std::vector<const MeasureInfo*> AllMeasures();

const KindInfo* FindKindByName(std::string_view name);
const KindInfo* FindKindOf(SampleDataKind kind);
const MeasureInfo* FindMeasureByName(const KindInfo& kind, std::string_view name);
// The measure an AnalysisOption names in the outputs; null outside the
// kind's measures.
const MeasureInfo* FindMeasureOf(const KindInfo& kind, double analysisOption);
const MeasureInfo* FindMeasureOf(SampleDataKind kind, double analysisOption);
// The measure a run of the kind and option computes; null when the run is
// refused.
const MeasureInfo* MeasureToRun(SampleDataKind kind, double analysisOption);
// Whether the measure is a kinship coefficient, whose run has the summary of
// F1, b and Sp (and takes a regression range for b).
bool HasKinshipSummary(const MeasureInfo& measure);
// "kind/measure", unique over the table: the benchmark's case names.
std::string QualifiedMeasureName(const MeasureInfo& measure);

} // namespace tolmara
