#include "output/ResultsText.h"

#include "analyses/MeasureCatalog.h"
#include "output/AutocorrelationText.h"
#include "output/DirectionsText.h"
#include "output/NumberText.h"
#include "output/ResultRows.h"
#include "output/RunInference.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <string>

namespace tolmara {

namespace {

// The kind's name from the catalog, or nullptr when the kind has no entry; JsonTextOrNull then
// writes null.
const char* KindKey(SampleDataKind kind) {
    const KindInfo* name = FindKindOf(kind);
    return name ? name->name : nullptr;
}

// The measure's name as the batch tool spells it; nullptr outside the
// measures of the data kind.
const char* MeasureKey(SampleDataKind kind, double option) {
    // The lookup takes both the kind and the numeric analysis option, so the same option value can
    // name different measures under different kinds.
    const MeasureInfo* measure = FindMeasureOf(kind, option);
    return measure ? measure->name : nullptr;
}

using OrderedJson = nlohmann::ordered_json;

// A null pointer becomes JSON null instead of being read as a string.
OrderedJson JsonTextOrNull(const char* text) {
    return text ? OrderedJson(text) : OrderedJson(nullptr);
}

// Whole numbers (pair counts) as JSON integers, anything else as a double.
OrderedJson JsonCount(double value) {
    // Below 2^53 every whole double is exact, so the int64 cast cannot overflow or round: 1234.0
    // becomes 1234, 12.5 stays a double, and a whole 1e300 stays a double because it is past the
    // limit.
    constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53
    if (std::isfinite(value) && value == std::trunc(value) &&
        std::fabs(value) <= kExactIntegerLimit) {
        return OrderedJson(static_cast<std::int64_t>(value));
    }
    return OrderedJson(value);
}

// An empty optional becomes null, so a statistic that could not be computed is never written as 0.
OrderedJson JsonOptional(const std::optional<double>& value) {
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

// Null when the value does not apply (present is false, as for limits with the permutation test
// off) or when the vector is shorter than k.
OrderedJson JsonValueOrNull(bool present, const std::vector<double>& values, std::size_t k) {
    if (!present || k >= values.size())
        return OrderedJson(nullptr);
    return OrderedJson(values[k]);
}

// A finite number, or null (a class without pairs, an open upper limit).
OrderedJson JsonFiniteOrNull(const std::vector<double>& values, std::size_t k) {
    // An index past the vector also gives null, so shorter diagnostic vectors do not bound the
    // rows.
    if (k >= values.size() || !std::isfinite(values[k]))
        return OrderedJson(nullptr);
    return OrderedJson(values[k]);
}

// Width and any value not listed both reach the final return, so every input gets a key.
const char* SchemeKey(ClassSchemeKind scheme) {
    switch (scheme) {
    case ClassSchemeKind::Count:
        return "count";
    case ClassSchemeKind::Limits:
        return "limits";
    case ClassSchemeKind::Width:
        break;
    }
    return "width";
}

// Where the numbers of a run came from, beyond the settings written above.
OrderedJson ProvenanceJson(const Results& results) {
    // An empty path or text means none was given, and is written as null rather than "".
    const auto pathOrNull = [](const std::string& path) {
        return path.empty() ? OrderedJson(nullptr) : OrderedJson(path);
    };
    OrderedJson provenance;
    provenance["data_file"] = pathOrNull(results.Source.DataFile);
    provenance["sample_sheet"] = pathOrNull(results.Source.SampleSheet);
    provenance["distance_matrix"] = pathOrNull(results.DistanceMatrixFile);
    // CoordKind 1 is planar; every other value is written as geographic.
    provenance["coordinates"] = results.CoordKind == 1 ? "planar" : "geographic";
    provenance["left_out"] = results.LeftOut;
    // The run date goes through the same lambda, so an empty date is null too.
    provenance["run_date"] = pathOrNull(results.RunDate);
    return provenance;
}

} // namespace

namespace {

// The kinship summary: F1, b, Sp and the permutation test of b.
OrderedJson FsgsJson(const FsgsResults& fsgs, const RunInference& inference) {
    OrderedJson out;
    out["estimator"] = fsgs.Estimator;
    out["bias_term"] = fsgs.BiasTerm;
    out["loci_used"] = fsgs.LociUsed;
    out["loci_monomorphic"] = fsgs.LociMonomorphic;
    out["f1"] = JsonOptional(fsgs.F1);
    out["b"] = JsonOptional(fsgs.B);
    out["a"] = JsonOptional(fsgs.A);
    out["r2"] = JsonOptional(fsgs.R2);
    out["sp"] = JsonOptional(fsgs.Sp);
    // The permutation p-values come from the inference, not from the kinship results; each set of
    // three keys is all null when the inference has no test for it.
    const std::optional<PermutationPValues>& p = inference.fsgsB;
    out["b_p_upper"] = p ? OrderedJson(p->upper) : nullptr;
    out["b_p_lower"] = p ? OrderedJson(p->lower) : nullptr;
    out["b_p_two"] = p ? OrderedJson(p->two) : nullptr;
    const std::optional<PermutationPValues>& sp = inference.fsgsSp;
    out["sp_p_upper"] = sp ? OrderedJson(sp->upper) : nullptr;
    out["sp_p_lower"] = sp ? OrderedJson(sp->lower) : nullptr;
    out["sp_p_two"] = sp ? OrderedJson(sp->two) : nullptr;
    // Written whether or not the p-values above exist.
    out["permutations_used"] = inference.fsgsBReplicates;
    out["regression_pairs"] = fsgs.RegressionPairs;
    out["pairs_at_zero"] = fsgs.PairsAtZero;
    // Range holds both limits together, so dmin and dmax are both numbers or both null.
    out["dmin"] = fsgs.Range ? OrderedJson(fsgs.Range->first) : nullptr;
    out["dmax"] = fsgs.Range ? OrderedJson(fsgs.Range->second) : nullptr;
    OrderedJson used = OrderedJson::array();
    // Pair counts go through JsonCount, so whole counts print as integers.
    for (double pairs : fsgs.PairsUsed)
        used.push_back(JsonCount(pairs));
    out["pairs_used"] = std::move(used);
    out["note"] = fsgs.Note;
    return out;
}

} // namespace

namespace {

// One class of the JSON's classes (and of each direction's).
OrderedJson ClassRowJson(const Results& results, const RunInference& inference, std::size_t k) {
    // The test ran only when NoPermutation is 0; without it the limits and shares are null even if
    // their vectors hold values.
    const bool tested = results.NoPermutation == 0;
    OrderedJson row;
    // ClassLower is indexed without a check: callers keep k below RowCount, which bounds it. The
    // upper limit may be infinite for the open last class and is then null.
    row["lower"] = results.ClassLower[k];
    row["upper"] = JsonFiniteOrNull(results.ClassUpper, k);
    row["pairs"] = JsonCount(results.PairsPerClass[k]);
    row["observed"] =
        HasNoValue(results, k) ? OrderedJson(nullptr) : OrderedJson(results.Observed[k]);
    row["ci_lower"] = JsonValueOrNull(tested, results.CILower, k);
    row["ci_upper"] = JsonValueOrNull(tested, results.CIUpper, k);
    // The inference may list fewer classes than the rows; a missing entry makes every p field of
    // the row null.
    const ClassInference* p = k < inference.classes.size() ? &inference.classes[k] : nullptr;
    row["p_below"] = JsonOptional(tested && p ? p->shareBelow : std::nullopt);
    row["p_above"] = JsonOptional(tested && p ? p->shareAbove : std::nullopt);
    row["mean_distance"] = JsonFiniteOrNull(results.MeanDistance, k);
    row["min_distance"] = JsonFiniteOrNull(results.MinDistance, k);
    row["max_distance"] = JsonFiniteOrNull(results.MaxDistanceInClass, k);
    row["participation"] = JsonFiniteOrNull(results.ParticipationPct, k);
    row["participation_cv"] = JsonFiniteOrNull(results.ParticipationCv, k);
    // The raw and corrected p-values are taken from the inference as they are, without the tested
    // check used for the limits and shares.
    const std::optional<PermutationPValues> raw = p ? p->p : std::nullopt;
    row["p_upper"] = raw ? OrderedJson(raw->upper) : OrderedJson(nullptr);
    row["p_lower"] = raw ? OrderedJson(raw->lower) : OrderedJson(nullptr);
    row["p_two"] = raw ? OrderedJson(raw->two) : OrderedJson(nullptr);
    row["p_bonferroni"] = JsonOptional(p ? p->bonferroni : std::nullopt);
    row["p_holm"] = JsonOptional(p ? p->holm : std::nullopt);
    row["p_progressive"] = JsonOptional(p ? p->progressive : std::nullopt);
    // The key exists only when the jackknife ran, so the set of keys in a row depends on the run.
    if (results.Jackknife.Run) {
        const std::vector<std::optional<double>>& se = results.Jackknife.ClassSE;
        row["jackknife_se"] = JsonOptional(k < se.size() ? se[k] : std::nullopt);
    }
    return row;
}

// Each DirectionView carries its own Results and inference, so ClassRowJson and RowCount apply to
// it unchanged; the correction is passed so each view's p-values are corrected the same way as the
// main table.
OrderedJson DirectionsJson(const Results& results, Correction correction) {
    const DirectionalResults& directions = results.Directions;
    OrderedJson block;
    block["mode"] = DirectionModeName(directions.Mode);
    block["convention"] = DirectionConvention(directions);
    block["coincident_pairs"] = directions.PairsNoBearing;
    OrderedJson list = OrderedJson::array();
    for (const DirectionView& view : DirectionViews(results, correction)) {
        OrderedJson direction;
        direction["centre"] = view.centre;
        direction["from"] = view.from;
        direction["to"] = view.to;
        OrderedJson classes = OrderedJson::array();
        const std::size_t rows = RowCount(view.results);
        for (std::size_t k = 0; k < rows; ++k) {
            OrderedJson row = ClassRowJson(view.results, view.inference, k);
            // Only the weights mode has weight sums; a shorter vector gives null for the remaining
            // classes.
            const std::vector<double>& weights = view.direction->WeightSum;
            if (directions.Mode == DirectionMode::Weights)
                row["weight_sum"] = k < weights.size() ? OrderedJson(weights[k]) : nullptr;
            classes.push_back(std::move(row));
        }
        direction["classes"] = std::move(classes);
        list.push_back(std::move(direction));
    }
    block["list"] = std::move(list);
    return block;
}

} // namespace

// The correction is kDefaultCorrection.
std::string FormatResultsJson(const Results& results) {
    return FormatResultsJson(results, kDefaultCorrection);
}

std::string FormatResultsJson(const Results& results, Correction correction,
                              const DataSetFields* imported) {
    // Computed once and shared by the classes, Mantel, kinship and x-intercept fields, so all of
    // them come from the same inference.
    const RunInference inference = InferFromResults(results, correction);
    const bool tested = results.NoPermutation == 0;
    OrderedJson json;
    json["kind"] = JsonTextOrNull(KindKey(results.DataKind));
    json["measure"] = JsonTextOrNull(MeasureKey(results.DataKind, results.AnalysisOption));
    json["data_set"] = results.DataSetName;
    json["samples"] = results.SampleCount;
    // A non-empty SourceFormat marks an imported data set: its sample names are written, then
    // either the SNP counters or the allele codes of each locus.
    if (imported != nullptr && !imported->Origin.SourceFormat.empty()) {
        const ImportOrigin& origin = imported->Origin;
        json["sample_names"] = origin.SampleNames;
        json["source_format"] = origin.SourceFormat;
        // SNP imports write counters of records read, kept, skipped and filtered instead of allele
        // code lists.
        if (origin.SnpCounts) {
            // REF is allele 1 and ALT allele 2 of every SNP: no codes to list.
            const SnpImportCounts& counts = *origin.SnpCounts;
            json["records_read"] = counts.RecordsRead;
            json["snps"] = counts.SnpsKept;
            OrderedJson skipped;
            skipped["multiallelic"] = counts.Multiallelic;
            skipped["not_snp"] = counts.NotSnp;
            skipped["no_gt"] = counts.NoGenotype;
            json["skipped"] = std::move(skipped);
            OrderedJson filtered;
            filtered["max_missing"] = counts.AboveMaxMissing;
            filtered["min_maf"] = counts.BelowMinMaf;
            json["filtered"] = std::move(filtered);
            json["samples_left_out"] = counts.SamplesLeftOut;
        } else {
            OrderedJson codes = OrderedJson::array();
            for (std::size_t l = 0; l < origin.AlleleCodes.size(); ++l) {
                OrderedJson locus;
                // A locus without a name in LocusNames gets "".
                locus["locus"] = l < imported->LocusNames.size() ? imported->LocusNames[l] : "";
                locus["codes"] = origin.AlleleCodes[l];
                codes.push_back(std::move(locus));
            }
            json["allele_codes"] = std::move(codes);
        }
        // The left-out loci are stored as indices into LocusNames and are written as names.
        if (!origin.LociLeftOut.empty()) {
            OrderedJson names = OrderedJson::array();
            for (const int l : origin.LociLeftOut)
                names.push_back(imported->LocusNames[static_cast<std::size_t>(l)]);
            json["loci_left_out"] = std::move(names);
        }
    } else if (imported != nullptr) {
        // A native file names no samples: they are numbered in file order,
        // as a distance matrix names them.
        OrderedJson names = OrderedJson::array();
        // Names run "1" to SampleCount, e.g. "1", "2", "3" for three samples, and none when the
        // count is 0 or less.
        for (int i = 1; i <= results.SampleCount; ++i)
            names.push_back(std::to_string(i));
        json["sample_names"] = std::move(names);
    }
    // With the test off this is 0 even if PermutationsDone holds another count.
    json["permutations"] = tested ? results.PermutationsDone : 0;
    // AlphaPct is the complement, e.g. 5 gives a confidence of 95.
    json["confidence"] = 100 - results.AlphaPct;
    json["seed"] = results.Seed;
    json["reference"] = results.ReferenceValue;
    json["class_scheme"] = SchemeKey(results.Scheme);
    json["boundary"] = results.Boundary == BoundaryRule::Upper ? "upper" : "strict";
    // A cap of 0 or less means no cap: max_distance is null and pairs_in_no_class is left out.
    json["max_distance"] =
        results.MaxDistance > 0 ? OrderedJson(results.MaxDistance) : OrderedJson(nullptr);
    json["pairs_beyond_cap"] = results.PairsBeyondCap;
    json["pairs_at_zero"] = results.PairsAtZero;
    if (results.MaxDistance > 0)
        json["pairs_in_no_class"] = results.PairsInNoClass;
    // A present FilledGenotypes means missing genotypes were filled with the mean; the key pair is
    // absent otherwise.
    if (results.FilledGenotypes) {
        json["missing"] = "mean";
        json["filled_genotypes"] = *results.FilledGenotypes;
    }
    OrderedJson classes = OrderedJson::array();
    const std::size_t rows = RowCount(results);
    for (std::size_t k = 0; k < rows; ++k) {
        // The autocorrelation fields are added into the same class object, with the same inference
        // entry or nullptr when there is none.
        OrderedJson row = ClassRowJson(results, inference, k);
        if (results.Autocorrelation.Run) {
            const ClassInference* p =
                k < inference.classes.size() ? &inference.classes[k] : nullptr;
            AddAutocorrelationClassJson(row, results, p, k);
        }
        classes.push_back(std::move(row));
    }
    json["classes"] = std::move(classes);
    json["correction"] = CorrectionName(correction);
    // Both come from the inference; a value it could not compute is null, while the note is always
    // written.
    json["oden_p"] = JsonOptional(inference.oden);
    json["x_intercept"] = JsonOptional(inference.xIntercept.distance);
    json["x_intercept_note"] = inference.xIntercept.note;
    // The Mantel p-values are null together when the inference has no Mantel test.
    if (results.Mantel.Run) {
        const MantelResults& m = results.Mantel;
        OrderedJson mantel;
        mantel["r"] = JsonOptional(m.R);
        mantel["p_upper"] = inference.mantel ? OrderedJson(inference.mantel->upper) : nullptr;
        mantel["p_lower"] = inference.mantel ? OrderedJson(inference.mantel->lower) : nullptr;
        mantel["p_two"] = inference.mantel ? OrderedJson(inference.mantel->two) : nullptr;
        mantel["log_distance"] = m.LogDistance;
        mantel["pairs"] = m.Pairs;
        mantel["zero_distance_pairs"] = m.ZeroDistancePairs;
        mantel["slope"] = JsonOptional(m.Slope);
        mantel["slope_log"] = JsonOptional(m.SlopeLog);
        mantel["note"] = m.Note;
        json["mantel"] = std::move(mantel);
    }
    if (results.Jackknife.Run) {
        const JackknifeResults& j = results.Jackknife;
        OrderedJson jackknife;
        jackknife["loci"] = j.Loci;
        jackknife["reference_se"] = JsonOptional(j.ReferenceSE);
        jackknife["mantel_r_se"] = JsonOptional(j.MantelRSE);
        // The SEs of F1, b and Sp are written only when the kinship analysis also ran.
        if (results.Fsgs.Run) {
            jackknife["f1_se"] = JsonOptional(j.F1SE);
            jackknife["b_se"] = JsonOptional(j.BSE);
            jackknife["sp_se"] = JsonOptional(j.SpSE);
        }
        jackknife["note"] = j.Note;
        json["jackknife"] = std::move(jackknife);
    }
    if (results.Fsgs.Run)
        json["fsgs"] = FsgsJson(results.Fsgs, inference);
    if (results.Directions.Mode != DirectionMode::None)
        json["directions"] = DirectionsJson(results, correction);
    if (results.Autocorrelation.Run)
        json["autocorrelation"] = AutocorrelationJson(results);
    json["provenance"] = ProvenanceJson(results);
    // The version is the build's TOLMARA_VERSION string.
    json["program_version"] = TOLMARA_VERSION;
    // The data set name comes from the file in whatever code page it was
    // written; bytes that are not UTF-8 become U+FFFD instead of failing.
    return json.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

} // namespace tolmara
