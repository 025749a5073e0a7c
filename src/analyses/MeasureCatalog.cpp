/*
 * Holds the single table of data kinds and their measures, and answers lookups on it: by kind
 * name, by data kind, by measure name, and by the AnalysisOption number a workspace keeps.
 * FindMeasureOf says which measure an option names in outputs. MeasureToRun also applies the
 * kind's fallback for options that match no row, so the two can differ. Every pointer the lookups
 * return points into the one static table, so it stays valid for the whole program.
 */
#include "analyses/MeasureCatalog.h"

#include "analyses/Analyses.h"

#include <string>

namespace tolmara {

// The table is built once, on the first call, as a function-local static. C++ makes that first
// initialisation happen once even with concurrent callers. Rows stay in this order because the
// help text and the dialogs list them in table order.
const std::vector<KindInfo>& MeasureCatalog() {
    using K = SampleDataKind;
    using P = DialogPlace;
    // Report titles and dialog captions are kept exactly as users' files and
    // reports have them, misspellings included (see Workspace.h).
    static const std::vector<KindInfo> catalog = {
        {"multilocus",
         K::Multilocus,
         "genotypes of individuals",
         {
             {K::Multilocus, 1, "gregorius",
              "Distogram using mean Genetic Distance (Gregorius 1978)",
              "Mean genetic distance (Gregorius)", P::Distograms,
              "Genetic Distance (GREGORIUS 1978)", MakeGregoriusGenotypeDistogram},
             {K::Multilocus, 2, "moran", "Correlogram using Moran's Index", "Moran's I",
              P::Correlograms, "MORAN's index", MakeMoranCorrelogram},
             {K::Multilocus, 3, "geary", "Correlogram using Geary's Index", "Geary's c",
              P::Correlograms, "GEARY's index", MakeGearyCorrelogram},
             {K::Multilocus, 5, "common", "Number of alleles/haplotypes in common",
              "Mean number of alleles in common", P::Alone,
              "Number of Alleles/Haplotypes in Common", MakeAllelesInCommonDistogram},
             {K::Multilocus, 8, "loiselle", "Kinship coefficient (Loiselle et al. 1995)",
              "Kinship coefficient (Loiselle)", P::Alone,
              "Kinship coefficient (LOISELLE et al. 1995), with b and Sp", MakeLoiselleKinship},
             {K::Multilocus, 9, "ritland", "Kinship coefficient (Ritland 1996)",
              "Kinship coefficient (Ritland)", P::Alone,
              "Kinship coefficient (RITLAND 1996), biased low by rare alleles", MakeRitlandKinship},
             {K::Multilocus, 10, "smouse-peakall",
              "Autocorrelation coefficient r (Smouse & Peakall 1999)",
              "Autocorrelation coefficient r", P::Alone,
              "Autocorrelation coefficient r (SMOUSE & PEAKALL 1999)",
              MakeAutocorrelationCorrelogram},
         }},
        {"frequencies",
         K::Allel,
         "allele frequencies of populations",
         {
             {K::Allel, 1, "gregorius", "Distogram using Genetic Distance (Gregorius 1978)",
              "Mean genetic distance (Gregorius)", P::Distograms,
              "Genetic Distance (GREGORIUS 1978)", MakeGregoriusFrequencyDistogram},
             {K::Allel, 2, "nei", "Distogram using Genetic Distance (Nei 1972)",
              "Mean genetic distance (Nei)", P::Distograms, "Genetic Distance (NEI 1972)",
              MakeNeiDistogram},
             {K::Allel, 3, "fst", "Distogram using Fst (Wright 1921)", "Fst", P::Distograms,
              "Fst (WRIGHT 1969)", MakeFstDistogram},
         },
         "fst"},
        {"traits",
         K::Kontinuierlich,
         "quantitative traits",
         {
             {K::Kontinuierlich, 1, "block", "Distogram using Block Distance",
              "Mean block distance", P::Distograms, " Block Distance", MakeBlockDistanceDistogram},
         },
         "block",
         true},
        {"bands",
         K::RAPD,
         "RAPD/AFLP bands",
         {
             {K::RAPD, 1, "sharing", "Distogram using band shairing index",
              "Mean band-sharing distance", P::Distograms, "Band Sharing Distance",
              MakeBandSharingDistogram},
             {K::RAPD, 2, "tanimoto", "Distogram using mean Tanimoto distance",
              "Mean Tanimoto distance", P::Distograms, "Tanimoto Distance", MakeTanimotoDistogram},
         }},
    };
    // Callers keep pointers to these rows, so the vector must not be copied or rebuilt after this
    // point.
    return catalog;
}

// The pointers point into the static catalog, so they stay valid after this call returns.
std::vector<const MeasureInfo*> AllMeasures() {
    std::vector<const MeasureInfo*> all;
    for (const KindInfo& kind : MeasureCatalog()) {
        for (const MeasureInfo& measure : kind.measures)
            all.push_back(&measure);
    }
    return all;
}

// Matches exactly and is case-sensitive. The first kind with the name wins, and an unknown name
// gives nullptr.
const KindInfo* FindKindByName(std::string_view name) {
    for (const KindInfo& kind : MeasureCatalog()) {
        if (name == kind.name)
            return &kind;
    }
    return nullptr;
}

// Each SampleDataKind appears in only one row, so the first match is the only one.
const KindInfo* FindKindOf(SampleDataKind dataKind) {
    for (const KindInfo& kind : MeasureCatalog()) {
        if (kind.dataKind == dataKind)
            return &kind;
    }
    return nullptr;
}

const MeasureInfo* FindMeasureByName(const KindInfo& kind, std::string_view name) {
    for (const MeasureInfo& measure : kind.measures) {
        if (name == measure.name)
            return &measure;
    }
    return nullptr;
}

// Options are compared as doubles with ==, but the table holds only whole numbers. For
// "multilocus", option 8 gives the Loiselle row and option 4 gives null.
const MeasureInfo* FindMeasureOf(const KindInfo& kind, double analysisOption) {
    for (const MeasureInfo& measure : kind.measures) {
        if (measure.analysisOption == analysisOption)
            return &measure;
    }
    // Traits run block distance whatever the option. For example, option 7 still yields the
    // "block" row here, so reports name the measure. For frequencies, option 7 yields null here,
    // although MeasureToRun still runs "fst".
    if (kind.anyOptionIsThisMeasure)
        return FindMeasureByName(kind, kind.otherOptionsRun);
    return nullptr;
}

const MeasureInfo* FindMeasureOf(SampleDataKind dataKind, double analysisOption) {
    const KindInfo* kind = FindKindOf(dataKind);
    return kind ? FindMeasureOf(*kind, analysisOption) : nullptr;
}

// Kinship measures are recognised by their factory pointer, not by name or option. A new kinship
// measure needs its factory added here, or its run loses the F1, b and Sp summary.
bool HasKinshipSummary(const MeasureInfo& measure) {
    return measure.makeUnit == MakeLoiselleKinship || measure.makeUnit == MakeRitlandKinship;
}

// The fallback applies only after FindMeasureOf finds nothing. Frequencies with option 7 run the
// "fst" row. Multilocus or bands with an unmatched option give null, and the run is refused.
const MeasureInfo* MeasureToRun(SampleDataKind dataKind, double analysisOption) {
    const KindInfo* kind = FindKindOf(dataKind);
    if (!kind)
        return nullptr;
    if (const MeasureInfo* measure = FindMeasureOf(*kind, analysisOption))
        return measure;
    return kind->otherOptionsRun ? FindMeasureByName(*kind, kind->otherOptionsRun) : nullptr;
}

// Measure names repeat across kinds ("gregorius" is both multilocus and frequencies), so the kind
// prefix is what makes each name unique. For example: "frequencies/gregorius".
std::string QualifiedMeasureName(const MeasureInfo& measure) {
    const KindInfo* kind = FindKindOf(measure.dataKind);
    return std::string(kind ? kind->name : "") + "/" + measure.name;
}

} // namespace tolmara
