#include "analyses/MeasureCatalog.h"

namespace tolmara {

const std::vector<KindName>& MeasureCatalog() {
    static const std::vector<KindName> catalog = {
        {"multilocus",
         SampleDataKind::Multilocus,
         {{"gregorius", 1}, {"moran", 2}, {"geary", 3}, {"common", 5}}},
        {"frequencies", SampleDataKind::Allel, {{"gregorius", 1}, {"nei", 2}, {"fst", 3}}},
        {"traits", SampleDataKind::Kontinuierlich, {{"block", 1}}},
        {"bands", SampleDataKind::RAPD, {{"sharing", 1}, {"tanimoto", 2}}},
    };
    return catalog;
}

const KindName* FindKindByName(std::string_view name) {
    for (const KindName& kind : MeasureCatalog()) {
        if (name == kind.name)
            return &kind;
    }
    return nullptr;
}

const KindName* FindKindOf(SampleDataKind dataKind) {
    for (const KindName& kind : MeasureCatalog()) {
        if (kind.dataKind == dataKind)
            return &kind;
    }
    return nullptr;
}

const MeasureName* FindMeasureByName(const KindName& kind, std::string_view name) {
    for (const MeasureName& measure : kind.measures) {
        if (name == measure.name)
            return &measure;
    }
    return nullptr;
}

const MeasureName* FindMeasureOf(const KindName& kind, double analysisOption) {
    if (kind.dataKind == SampleDataKind::Kontinuierlich)
        return &kind.measures.front();
    for (const MeasureName& measure : kind.measures) {
        if (measure.analysisOption == analysisOption)
            return &measure;
    }
    return nullptr;
}

} // namespace tolmara
