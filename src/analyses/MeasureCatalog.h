#pragma once
// The names of the data kinds and their measures as the batch tool and the
// JSON results spell them, with the data kind and the AnalysisOption each
// selects: the one table both read.

#include "workspace/Workspace.h"

#include <string_view>
#include <vector>

namespace tolmara {

struct MeasureName {
    const char* name;
    double analysisOption;
};

struct KindName {
    const char* name;
    SampleDataKind dataKind;
    std::vector<MeasureName> measures; // in the order the batch tool's help lists them
};

const std::vector<KindName>& MeasureCatalog();

const KindName* FindKindByName(std::string_view name);
const KindName* FindKindOf(SampleDataKind kind);
const MeasureName* FindMeasureByName(const KindName& kind, std::string_view name);
// The measure an AnalysisOption selects; traits have one measure whatever
// the option. Null outside the kind's measures.
const MeasureName* FindMeasureOf(const KindName& kind, double analysisOption);

} // namespace tolmara
