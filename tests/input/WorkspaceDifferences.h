/*
 * Compares two Workspaces part by part and collects the names of the fields that differ. The
 * constructor does all the work. It walks data, settings, class limits, options, results and flags
 * in that order, so the list comes out in that order. Each Compare step picks the best Same
 * overload for the field's type and appends the field's name when the two values are unequal. Most
 * fields go through operator==; tables, frequency tables and the result records get member-wise
 * overloads, and a few double vectors count two NaNs as equal. TakeNames then hands the list over.
 */
#pragma once
// DifferingFields: the fields in which two Workspaces differ, by name, for
// tests that prove an action left the Workspace as it was ("nothing changed"
// is an empty list; anything else names the culprits). Every record of the
// Workspace is unpacked by a structured binding, so adding a field to one
// fails to compile here until the comparison below names it too.

#include "workspace/Workspace.h"

#include <string>
#include <utility>
#include <vector>

namespace tolmara::test {

// Each object is built for one pair of Workspaces and read once through TakeNames; names_ is its
// only state.
class WorkspaceComparison {
  public:
    WorkspaceComparison(const Workspace& a, const Workspace& b) {
        // Binding a alone suffices, since b has the same type. The six names fix Workspace at
        // exactly six members, one per Compare call below.
        [[maybe_unused]] const auto& [data, settings, classes, options, result, flags] = a;
        CompareData(a.Data, b.Data);
        CompareSettings(a.Settings, b.Settings);
        CompareClasses(a.Classes, b.Classes);
        CompareOptions(a.Options, b.Options);
        CompareResults(a.Result, b.Result);
        CompareFlags(a.Flags, b.Flags);
    }

    // Moves the list out, so call it once per object.
    std::vector<std::string> TakeNames() { return std::move(names_); }

  private:
    // The fallback for every field type without its own overload. For a double, NaN compares
    // unequal to itself, so such a field holding NaN on both sides is still reported.
    template <class T> static bool Same(const T& a, const T& b) { return a == b; }
    // Chosen over the fallback for any Table by partial ordering. It checks both dimensions as
    // well as the cells, so a table reshaped around the same cells still differs.
    template <class T> static bool Same(const Table<T>& a, const Table<T>& b) {
        return a.rows == b.rows && a.cols == b.cols && a.cells == b.cells;
    }
    // The same for frequency tables: all three dimensions and the cells.
    static bool Same(const FrequencyTable& a, const FrequencyTable& b) {
        return a.populations == b.populations && a.loci == b.loci &&
               a.alleleSlots == b.alleleSlots && a.cells == b.cells;
    }

    // NaN (a class without pairs) equals NaN here.
    void CompareNumbers(const char* name, const std::vector<double>& a,
                        const std::vector<double>& b) {
        bool same = a.size() == b.size();
        for (std::size_t k = 0; same && k < a.size(); ++k)
            same = a[k] == b[k] || (a[k] != a[k] && b[k] != b[k]);
        // Appends the name at most once, however many elements differ.
        if (!same)
            names_.emplace_back(name);
    }

    static bool Same(const DirectionResults& a, const DirectionResults& b) {
        // Twelve bindings for the twelve members compared below. PermStats goes through Same, so
        // whatever overload fits its type applies.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12] = a;
        return a.Centre == b.Centre && a.From == b.From && a.To == b.To &&
               a.PairsPerClass == b.PairsPerClass && a.WeightSum == b.WeightSum &&
               a.Observed == b.Observed && a.NoValue == b.NoValue &&
               Same(a.PermStats, b.PermStats) && a.CILower == b.CILower && a.CIUpper == b.CIUpper &&
               a.PAboveUpper == b.PAboveUpper && a.PBelowLower == b.PBelowLower;
    }
    static bool Same(const DirectionalResults& a, const DirectionalResults& b) {
        [[maybe_unused]] const auto& [f1, f2, f3, f4] = a;
        // The scalars and the list length are checked first, so the element loop below never
        // indexes past the shorter list.
        if (a.Mode != b.Mode || a.Compass != b.Compass || a.PairsNoBearing != b.PairsNoBearing ||
            a.List.size() != b.List.size())
            return false;
        for (std::size_t d = 0; d < a.List.size(); ++d) {
            // Element by element, with the DirectionResults overload above.
            if (!Same(a.List[d], b.List[d]))
                return false;
        }
        return true;
    }
    static bool Same(const MantelResults& a, const MantelResults& b) {
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9] = a;
        // All nine members use plain operator==, the PermutedR vector included.
        return a.Run == b.Run && a.LogDistance == b.LogDistance && a.R == b.R &&
               a.Slope == b.Slope && a.SlopeLog == b.SlopeLog && a.Pairs == b.Pairs &&
               a.ZeroDistancePairs == b.ZeroDistancePairs && a.Note == b.Note &&
               a.PermutedR == b.PermutedR;
    }
    static bool Same(const JackknifeResults& a, const JackknifeResults& b) {
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9] = a;
        // Nine members, each compared with operator==.
        return a.Run == b.Run && a.Loci == b.Loci && a.ClassSE == b.ClassSE &&
               a.ReferenceSE == b.ReferenceSE && a.MantelRSE == b.MantelRSE && a.Note == b.Note &&
               a.F1SE == b.F1SE && a.BSE == b.BSE && a.SpSE == b.SpSE;
    }
    // NaN (a permutation without a value) equals NaN here.
    static bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
        bool same = a.size() == b.size();
        for (std::size_t k = 0; same && k < a.size(); ++k)
            same = a[k] == b[k] || (a[k] != a[k] && b[k] != b[k]);
        return same;
    }
    static bool Same(const AutocorrelationResults& a, const AutocorrelationResults& b) {
        // Eleven members, all compared with operator==.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11] = a;
        return a.Run == b.Run && a.Corrected == b.Corrected && a.Expected == b.Expected &&
               a.InterpolatedCells == b.InterpolatedCells &&
               a.UntypedIndividuals == b.UntypedIndividuals &&
               a.GeneticVariation == b.GeneticVariation && a.Bootstraps == b.Bootstraps &&
               a.BootLower == b.BootLower && a.BootUpper == b.BootUpper &&
               a.BootUsed == b.BootUsed && a.DistinctResamples == b.DistinctResamples;
    }
    static bool Same(const FsgsResults& a, const FsgsResults& b) {
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14,
                                      f15, f16, f17] = a;
        // Seventeen members; only PermutedB and PermutedSp use the NaN-aware SameNumbers.
        return a.Run == b.Run && a.Estimator == b.Estimator && a.BiasTerm == b.BiasTerm &&
               a.LociUsed == b.LociUsed && a.LociMonomorphic == b.LociMonomorphic &&
               a.PairsUsed == b.PairsUsed && a.F1 == b.F1 && a.B == b.B && a.A == b.A &&
               a.R2 == b.R2 && a.Sp == b.Sp && a.RegressionPairs == b.RegressionPairs &&
               a.PairsAtZero == b.PairsAtZero && a.Range == b.Range && a.Note == b.Note &&
               SameNumbers(a.PermutedB, b.PermutedB) && SameNumbers(a.PermutedSp, b.PermutedSp);
    }

    // Overload resolution on T picks one of the Same functions above. An overload added for a
    // field type therefore changes how every Compare of that type decides.
    template <class T> void Compare(const char* name, const T& a, const T& b) {
        if (!Same(a, b))
            names_.push_back(name);
    }

    void CompareData(const DataSetFields& a, const DataSetFields& b) {
        // The twenty bindings match the twenty top-level members: sixteen compared directly, then
        // Origin, Snps, UserDistances and Source. Origin and Source are compared through their
        // members.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14,
                                      f15, f16, f17, f18, f19, f20] = a;
        Compare("DataKind", a.DataKind, b.DataKind);
        Compare("DataSetName", a.DataSetName, b.DataSetName);
        Compare("SampleCount", a.SampleCount, b.SampleCount);
        Compare("LocusCount", a.LocusCount, b.LocusCount);
        Compare("TraitCount", a.TraitCount, b.TraitCount);
        Compare("LocusNames", a.LocusNames, b.LocusNames);
        Compare("TraitNames", a.TraitNames, b.TraitNames);
        Compare("LocusSelected", a.LocusSelected, b.LocusSelected);
        Compare("PosX", a.PosX, b.PosX);
        Compare("PosY", a.PosY, b.PosY);
        Compare("Allele1", a.Allele1, b.Allele1);
        Compare("Allele2", a.Allele2, b.Allele2);
        Compare("AlleleCount", a.AlleleCount, b.AlleleCount);
        Compare("AlleleFreq", a.AlleleFreq, b.AlleleFreq);
        Compare("TraitValues", a.TraitValues, b.TraitValues);
        Compare("LoadWarnings", a.LoadWarnings, b.LoadWarnings);
        // Five members of Origin, matching the five Origin comparisons below.
        [[maybe_unused]] const auto& [o1, o2, o3, o4, o5] = a.Origin;
        Compare("Origin.SourceFormat", a.Origin.SourceFormat, b.Origin.SourceFormat);
        Compare("Origin.SampleNames", a.Origin.SampleNames, b.Origin.SampleNames);
        Compare("Origin.AlleleCodes", a.Origin.AlleleCodes, b.Origin.AlleleCodes);
        Compare("Origin.SnpCounts", a.Origin.SnpCounts, b.Origin.SnpCounts);
        Compare("Origin.LociLeftOut", a.Origin.LociLeftOut, b.Origin.LociLeftOut);
        Compare("Snps", a.Snps, b.Snps);
        Compare("UserDistances", a.UserDistances, b.UserDistances);
        Compare("Source.DataFile", a.Source.DataFile, b.Source.DataFile);
        Compare("Source.SampleSheet", a.Source.SampleSheet, b.Source.SampleSheet);
    }

    void CompareSettings(const GeneralSettings& a, const GeneralSettings& b) {
        // Ten members: eight compared directly, then Scheme with five members and Inference with
        // six, each bound for its own count.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10] = a;
        Compare("CoordKind", a.CoordKind, b.CoordKind);
        Compare("PermutationCount", a.PermutationCount, b.PermutationCount);
        Compare("NoPermutation", a.NoPermutation, b.NoPermutation);
        Compare("AlphaPct", a.AlphaPct, b.AlphaPct);
        Compare("ClassCount", a.ClassCount, b.ClassCount);
        Compare("ClassSize", a.ClassSize, b.ClassSize);
        Compare("SelectedPick", a.SelectedPick, b.SelectedPick);
        Compare("NotSelectedPick", a.NotSelectedPick, b.NotSelectedPick);
        [[maybe_unused]] const auto& [s1, s2, s3, s4, s5] = a.Scheme;
        Compare("Scheme.Kind", a.Scheme.Kind, b.Scheme.Kind);
        Compare("Scheme.Boundary", a.Scheme.Boundary, b.Scheme.Boundary);
        Compare("Scheme.Limits", a.Scheme.Limits, b.Scheme.Limits);
        Compare("Scheme.MaxDistance", a.Scheme.MaxDistance, b.Scheme.MaxDistance);
        Compare("Scheme.MaxDistanceIsFraction", a.Scheme.MaxDistanceIsFraction,
                b.Scheme.MaxDistanceIsFraction);
        [[maybe_unused]] const auto& [i1, i2, i3, i4, i5, i6] = a.Inference;
        Compare("Inference.MarkedCorrection", a.Inference.MarkedCorrection,
                b.Inference.MarkedCorrection);
        Compare("Inference.MantelTest", a.Inference.MantelTest, b.Inference.MantelTest);
        Compare("Inference.MantelLogDistance", a.Inference.MantelLogDistance,
                b.Inference.MantelLogDistance);
        Compare("Inference.JackknifeOverLoci", a.Inference.JackknifeOverLoci,
                b.Inference.JackknifeOverLoci);
        Compare("Inference.RegressionRange", a.Inference.RegressionRange,
                b.Inference.RegressionRange);
        Compare("Inference.Directions", a.Inference.Directions, b.Inference.Directions);
    }

    void CompareClasses(const ClassLimits& a, const ClassLimits& b) {
        // Eight members, eight comparisons.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8] = a;
        Compare("ClassLower", a.ClassLower, b.ClassLower);
        Compare("ClassUpper", a.ClassUpper, b.ClassUpper);
        Compare("PairsPerClass", a.PairsPerClass, b.PairsPerClass);
        Compare("Boundary", a.Boundary, b.Boundary);
        Compare("MaxDistance", a.MaxDistance, b.MaxDistance);
        Compare("PairsBeyondCap", a.PairsBeyondCap, b.PairsBeyondCap);
        Compare("PairsAtZero", a.PairsAtZero, b.PairsAtZero);
        // ResolvedFrom is tested in place and the resulting bool is passed against true. Compare
        // therefore sees two bools and adds the name when that test is false, so the field's type
        // needs only operator==, not a Same overload.
        Compare("ResolvedFrom", a.ResolvedFrom == b.ResolvedFrom, true);
    }

    void CompareOptions(const AnalysisOptions& a, const AnalysisOptions& b) {
        // Eight members, eight comparisons.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8] = a;
        Compare("AnalysisOption", a.AnalysisOption, b.AnalysisOption);
        Compare("SkipUntypedLoci", a.SkipUntypedLoci, b.SkipUntypedLoci);
        Compare("FillMissingWithMean", a.FillMissingWithMean, b.FillMissingWithMean);
        Compare("MinAlleleFreq", a.MinAlleleFreq, b.MinAlleleFreq);
        Compare("MaxAllelesPerLocus", a.MaxAllelesPerLocus, b.MaxAllelesPerLocus);
        Compare("Ploidy", a.Ploidy, b.Ploidy);
        Compare("CorrectedR", a.CorrectedR, b.CorrectedR);
        Compare("Bootstraps", a.Bootstraps, b.Bootstraps);
    }

    void CompareResults(const Results& a, const Results& b) {
        // Forty-seven bindings for forty-seven members; Source is the one compared through two of
        // its members.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14,
                                      f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26,
                                      f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38,
                                      f39, f40, f41, f42, f43, f44, f45, f46, f47] = a;
        Compare("Result.DataKind", a.DataKind, b.DataKind);
        Compare("Result.AnalysisOption", a.AnalysisOption, b.AnalysisOption);
        Compare("Result.DataSetName", a.DataSetName, b.DataSetName);
        Compare("Result.SampleCount", a.SampleCount, b.SampleCount);
        Compare("Result.PermutationCount", a.PermutationCount, b.PermutationCount);
        Compare("Result.NoPermutation", a.NoPermutation, b.NoPermutation);
        Compare("Result.AlphaPct", a.AlphaPct, b.AlphaPct);
        Compare("Result.CoordKind", a.CoordKind, b.CoordKind);
        Compare("Result.Seed", a.Seed, b.Seed);
        Compare("Result.ClassCount", a.ClassCount, b.ClassCount);
        Compare("Result.ClassLower", a.ClassLower, b.ClassLower);
        Compare("Result.ClassUpper", a.ClassUpper, b.ClassUpper);
        Compare("Result.PairsPerClass", a.PairsPerClass, b.PairsPerClass);
        Compare("Result.Observed", a.Observed, b.Observed);
        Compare("Result.NoValue", a.NoValue, b.NoValue);
        Compare("Result.ReferenceValue", a.ReferenceValue, b.ReferenceValue);
        Compare("Result.PermutationsDone", a.PermutationsDone, b.PermutationsDone);
        Compare("Result.PermStats", a.PermStats, b.PermStats);
        Compare("Result.CILower", a.CILower, b.CILower);
        Compare("Result.CIUpper", a.CIUpper, b.CIUpper);
        Compare("Result.PAboveUpper", a.PAboveUpper, b.PAboveUpper);
        Compare("Result.PBelowLower", a.PBelowLower, b.PBelowLower);
        Compare("Result.LeftOutPairs", a.LeftOutPairs, b.LeftOutPairs);
        Compare("Result.FilledGenotypes", a.FilledGenotypes, b.FilledGenotypes);
        Compare("Result.Scheme", a.Scheme, b.Scheme);
        Compare("Result.Boundary", a.Boundary, b.Boundary);
        Compare("Result.MaxDistance", a.MaxDistance, b.MaxDistance);
        Compare("Result.PairsBeyondCap", a.PairsBeyondCap, b.PairsBeyondCap);
        Compare("Result.PairsAtZero", a.PairsAtZero, b.PairsAtZero);
        Compare("Result.PairsInNoClass", a.PairsInNoClass, b.PairsInNoClass);
        // These five per-class vectors go through the NaN-aware CompareNumbers, so NaN on both
        // sides is not counted as a difference.
        CompareNumbers("Result.MeanDistance", a.MeanDistance, b.MeanDistance);
        CompareNumbers("Result.MinDistance", a.MinDistance, b.MinDistance);
        CompareNumbers("Result.MaxDistanceInClass", a.MaxDistanceInClass, b.MaxDistanceInClass);
        CompareNumbers("Result.ParticipationPct", a.ParticipationPct, b.ParticipationPct);
        CompareNumbers("Result.ParticipationCv", a.ParticipationCv, b.ParticipationCv);
        Compare("Result.CrossingReference", a.CrossingReference, b.CrossingReference);
        Compare("Result.SimilarityLike", a.SimilarityLike, b.SimilarityLike);
        Compare("Result.MarkedCorrection", a.MarkedCorrection, b.MarkedCorrection);
        Compare("Result.Mantel", a.Mantel, b.Mantel);
        Compare("Result.Jackknife", a.Jackknife, b.Jackknife);
        Compare("Result.Fsgs", a.Fsgs, b.Fsgs);
        Compare("Result.Directions", a.Directions, b.Directions);
        Compare("Result.Autocorrelation", a.Autocorrelation, b.Autocorrelation);
        Compare("Result.Source.DataFile", a.Source.DataFile, b.Source.DataFile);
        Compare("Result.Source.SampleSheet", a.Source.SampleSheet, b.Source.SampleSheet);
        Compare("Result.DistanceMatrixFile", a.DistanceMatrixFile, b.DistanceMatrixFile);
        Compare("Result.LeftOut", a.LeftOut, b.LeftOut);
        Compare("Result.RunDate", a.RunDate, b.RunDate);
    }

    void CompareFlags(const StateFlags& a, const StateFlags& b) {
        // Six members, one comparison each.
        [[maybe_unused]] const auto& [f1, f2, f3, f4, f5, f6] = a;
        Compare("DataLoaded", a.DataLoaded, b.DataLoaded);
        Compare("SettingsDone", a.SettingsDone, b.SettingsDone);
        Compare("ResultsReady", a.ResultsReady, b.ResultsReady);
        Compare("MenuDataKind", a.MenuDataKind, b.MenuDataKind);
        Compare("MenuSettingsDone", a.MenuSettingsDone, b.MenuSettingsDone);
        Compare("RunCompleted", a.RunCompleted, b.RunCompleted);
    }

    // Filled only by the constructor, in comparison order.
    std::vector<std::string> names_;
};

// An empty result means every compared field is equal.
inline std::vector<std::string> DifferingFields(const Workspace& a, const Workspace& b) {
    return WorkspaceComparison(a, b).TakeNames();
}

} // namespace tolmara::test
