/*
 * Writes a finished run as human-readable text and as a tidy CSV table. FormatSummary lists the
 * settings and provenance, the reference line and a fixed-width class table, then InferenceText's
 * run-wide results. FormatTidyTable writes one comma-separated row per class, followed by rows for
 * each direction view. Each entry point computes one RunInference from the Results and the chosen
 * correction and passes it down, so every p-value, share and significance mark in its output comes
 * from that single inference. The summary uses six significant digits throughout; the tidy table
 * uses the shortest exact form of each double.
 */
#include "output/RunSummary.h"

#include "analyses/MeasureCatalog.h"
#include "output/AutocorrelationText.h"
#include "output/DirectionsText.h"
#include "output/NumberText.h"
#include "output/ResultsText.h"
#include "output/RunInference.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace tolmara {

namespace {

// The shortest text that reads back as the same double.
std::string ExactText(double value) {
    // Thirty-two characters hold any double's shortest round-trip form; if to_chars still reports
    // an error, the text falls back to nan.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// Empty for no value, as R and pandas read a missing field.
std::string OptionalText(const std::optional<double>& value) {
    // NaN and infinite values are also written as empty fields, not as text.
    return value && std::isfinite(*value) ? ExactText(*value) : std::string();
}

// An index past the end of the vector gives no value, which the text forms show as empty or as a
// placeholder.
std::optional<double> At(const std::vector<double>& values, std::size_t k) {
    if (k < values.size())
        return values[k];
    return std::nullopt;
}

// Six significant digits for the columns of the summary.
std::string Short(double value) {
    // The decimal symbol is fixed to '.' here, so the summary's columns never use a comma.
    return SignificantText(value, 6, '.');
}

std::string ShortOr(const std::optional<double>& value, const char* absent) {
    return value ? Short(*value) : std::string(absent);
}

// Characters, not bytes, as "±" takes two bytes in UTF-8.
std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two bytes of "±"
    // count once.
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

std::string Padded(const std::string& text, std::size_t width) {
    const std::size_t shown = DisplayWidth(text);
    // Right-aligns the text in the given width and adds one separating space. Longer text keeps
    // only that space, so "Pairs" in 9 gives four spaces, Pairs and a space, while an overlong
    // cell pushes the rest of its line right.
    return shown >= width ? text + " " : std::string(width - shown, ' ') + text + " ";
}

const char* EntriesWord(SampleDataKind kind) {
    // Kontinuierlich data gives traits, RAPD gives bands, and any other kind gives loci.
    switch (kind) {
    case SampleDataKind::Kontinuierlich:
        return "traits";
    case SampleDataKind::RAPD:
        return "bands";
    default:
        return "loci";
    }
}

std::optional<double> ClassJackknifeSE(const Results& r, std::size_t k) {
    const std::vector<std::optional<double>>& se = r.Jackknife.ClassSE;
    // Empty when the jackknife did not run or has no entry for class k.
    return r.Jackknife.Run && k < se.size() ? se[k] : std::nullopt;
}

// The approximate interval of the jackknife: observed value +- 2 SE.
std::string TwoSEInterval(double value, const std::optional<double>& se) {
    if (!se)
        return "n/a";
    // For example, 0.1 with an SE of 0.02 gives "0.06 to 0.14".
    return Short(value - 2 * *se) + " to " + Short(value + 2 * *se);
}

const char* KindText(const Results& r) {
    // A kind or measure missing from the catalogue is shown as none.
    const KindInfo* kind = FindKindOf(r.DataKind);
    return kind ? kind->name : "none";
}

const char* MeasureText(const Results& r) {
    const MeasureInfo* measure = FindMeasureOf(r.DataKind, r.AnalysisOption);
    return measure ? measure->name : "none";
}

std::string PValueHeading(Correction correction) {
    // Empty for None, which is how the summary leaves out its corrected column.
    return correction == Correction::None ? "" : std::string("p_") + CorrectionName(correction);
}

std::string NamesOr(const std::vector<std::string>& names, const char* none) {
    std::string text;
    // Names are joined by a comma and a space; an empty list gives the placeholder.
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? std::string(none) : text;
}

// A value of the kinship summary with its jackknife error and interval.
std::string WithError(const std::optional<double>& value, const Results& r,
                      const std::optional<double>& se) {
    std::string text = ShortOr(value, "n/a");
    // The jackknife part is added only when the value exists and the jackknife ran; a missing SE
    // is written as n/a.
    if (value && r.Jackknife.Run) {
        text += se ? " (JK SE " + Short(*se) +
                         ", approximate ± 2 SE: " + TwoSEInterval(*value, se) + ")"
                   : " (JK SE n/a)";
    }
    return text;
}

// The kinship summary: F1, b on ln distance and Sp with their errors, the
// permutation test of b, and what the estimator used.
std::string FsgsText(const Results& r, const RunInference& inference) {
    const FsgsResults& f = r.Fsgs;
    std::string out = "Fine-scale spatial genetic structure (Vekemans & Hardy 2004)\n";
    out += "  estimator: " + f.Estimator + "; small-sample term: " + f.BiasTerm + "\n";
    // Says locus for exactly one entry and loci otherwise.
    out += "  missing data: loci typed in both individuals; " + std::to_string(f.LociUsed.size()) +
           (f.LociUsed.size() == 1 ? " locus" : " loci") + " used (" + NamesOr(f.LociUsed, "none") +
           "); monomorphic, not used: " + NamesOr(f.LociMonomorphic, "none") + "\n";
    // Each class's count of pairs with a value, joined in class order; an empty list leaves the
    // line ending after the colon.
    std::string used;
    for (double pairs : f.PairsUsed)
        used += (used.empty() ? "" : ", ") + Short(pairs);
    out += "  pairs with a value per class: " + used + "\n";
    out += "  F1 = " + WithError(f.F1, r, r.Jackknife.F1SE) + "\n";
    out += "  b = " + WithError(f.B, r, r.Jackknife.BSE) + "\n";
    out += "    slope of pairwise kinship on ln distance over " +
           std::to_string(f.RegressionPairs) + " pairs";
    if (f.Range)
        out += " at distances " + Short(f.Range->first) + " to " + Short(f.Range->second);
    out += " (" + std::to_string(f.PairsAtZero) + " at distance 0 left out)\n";
    // The permutation line appears only when b was tested, and it names how many permutations had
    // a defined b.
    if (inference.fsgsB) {
        out += "    p_lower = " + Short(inference.fsgsB->lower) +
               " (H1: b < 0), p_upper = " + Short(inference.fsgsB->upper) +
               ", p_two = " + Short(inference.fsgsB->two) + " over " +
               std::to_string(inference.fsgsBReplicates) + " permutations\n";
    }
    out += "  Sp = -b/(1 - F1) = " + WithError(f.Sp, r, r.Jackknife.SpSE);
    // The Sp line repeats b's lower-tail p, given as its test.
    if (f.Sp && inference.fsgsB)
        out += "; test of b: p_lower = " + Short(inference.fsgsB->lower);
    out += "\n";
    if (!f.Note.empty())
        out += "  " + f.Note + "\n";
    // The trailing blank line separates this block from what follows.
    return out + "\n";
}

// The results of the run as a whole after the class table: the jackknife,
// the Mantel test, Oden's criterion and the x-intercept.
std::string InferenceText(const Results& r, const RunInference& inference) {
    // The same test InferFromResults starts from: no permutation switch set and at least one
    // permutation done.
    const bool tested = r.NoPermutation == 0 && r.PermutationsDone > 0;
    const bool jackknife = r.Jackknife.Run;
    std::string out;
    if (jackknife) {
        const JackknifeResults& j = r.Jackknife;
        out += std::string("Jackknife over ") + EntriesWord(r.DataKind) + ": ";
        // A jackknife note replaces the line with the count and the reference SE.
        if (j.Note.empty()) {
            out += std::to_string(j.Loci) + " " + EntriesWord(r.DataKind) +
                   " with a value when left out; SE of the reference value = " +
                   ShortOr(j.ReferenceSE, "n/a") +
                   ". The intervals are approximate, not a test.\n\n";
        } else {
            out += j.Note + "\n\n";
        }
    }

    if (r.Mantel.Run) {
        const MantelResults& m = r.Mantel;
        out += std::string("Mantel test (pair values against ") +
               (m.LogDistance ? "ln distance" : "distance") + ")\n";
        out += "  r = " + ShortOr(m.R, "n/a");
        // The Mantel p-values appear only when InferFromResults computed them, which needs an
        // observed r and permuted values.
        if (inference.mantel) {
            out += ", p_upper = " + Short(inference.mantel->upper) +
                   ", p_lower = " + Short(inference.mantel->lower) +
                   ", p_two = " + Short(inference.mantel->two);
        }
        out += "\n  pairs = " + std::to_string(m.Pairs);
        // The count of zero-distance pairs left out is shown only on the ln scale.
        if (m.LogDistance)
            out += " (" + std::to_string(m.ZeroDistancePairs) + " at distance 0 left out)";
        // The jackknife SE of r is shown only when the jackknife ran.
        if (jackknife)
            out += "\n  jackknife SE of r = " + ShortOr(r.Jackknife.MantelRSE, "n/a");
        out += "\n  slope on distance = " + ShortOr(m.Slope, "n/a") +
               ", slope on ln distance = " + ShortOr(m.SlopeLog, "n/a") + "\n";
        if (!m.Note.empty())
            out += "  " + m.Note + "\n";
        out += "\n";
    }
    if (r.Fsgs.Run)
        out += FsgsText(r, inference);
    if (r.Autocorrelation.Run)
        out += AutocorrelationSummaryText(r, inference);
    if (tested) {
        out += "Oden's criterion (whole correlogram): p = " + ShortOr(inference.oden, "n/a");
        if (inference.oden)
            out += *inference.oden <= inference.alpha ? " (significant)" : " (not significant)";
        out += "\n";
    }
    out += "x-intercept: ";
    // Without a crossing, the note from the x-intercept search is written instead of a distance.
    out += inference.xIntercept.distance
               ? Short(*inference.xIntercept.distance) + " (crossing of " +
                     Short(r.CrossingReference) + ", interpolated on the classes' mean distances)"
               : inference.xIntercept.note;
    out += "\n";
    return out;
}

// The files read, how the classes were formed and when the run finished.
std::vector<std::pair<std::string, std::string>> ProvenanceSettings(const Results& r) {
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("data file", r.Source.DataFile.empty() ? "-" : r.Source.DataFile);
    if (!r.Source.SampleSheet.empty())
        lines.emplace_back("sample sheet", r.Source.SampleSheet);
    if (!r.DistanceMatrixFile.empty())
        lines.emplace_back("distance matrix", r.DistanceMatrixFile);
    std::string scheme = r.Scheme == ClassSchemeKind::Count    ? "equal pair counts"
                         : r.Scheme == ClassSchemeKind::Limits ? "given limits"
                                                               : "equal width";
    std::string limits;
    // Non-finite upper limits are left out of the list.
    for (const double upper : r.ClassUpper) {
        if (std::isfinite(upper))
            limits += (limits.empty() ? "" : ", ") + Short(upper);
    }
    lines.emplace_back("class scheme", scheme + (limits.empty() ? "" : "; upper limits " + limits));
    // Any boundary rule other than Upper is written as strict.
    lines.emplace_back("boundary rule", r.Boundary == BoundaryRule::Upper
                                            ? "upper (a pair on a limit is in the lower class)"
                                            : "strict (a pair on a limit is in no class)");
    // A maximum distance of zero or less is written as none.
    lines.emplace_back("maximum distance", r.MaxDistance > 0 ? Short(r.MaxDistance) : "none");
    lines.emplace_back("run date", r.RunDate.empty() ? "-" : r.RunDate);
    return lines;
}

} // namespace

std::string SummaryReferenceLine(const Results& results) {
    return "Reference value (no spatial structure): " + Short(results.ReferenceValue);
}

std::string SummaryPairsInNoClassLine(const Results& results) {
    // Returns an empty string, with no line end, when PairsInNoClass is zero, so the summary adds
    // nothing.
    if (results.PairsInNoClass == 0)
        return "";
    return "Pairs in no class (within the maximum distance, beyond the last limit): " +
           std::to_string(results.PairsInNoClass) + "\n";
}

std::string FormatInferenceSummary(const Results& results, Correction correction) {
    // Builds its own inference, so it matches FormatSummary's only when it is given the same
    // correction.
    return InferenceText(results, InferFromResults(results, correction));
}

std::string FormatSummary(const Results& r, const SummaryOptions& options) {
    const RunInference inference = InferFromResults(r, options.correction);
    const bool tested = r.NoPermutation == 0 && r.PermutationsDone > 0;
    std::string out = "Tolmara " TOLMARA_VERSION " summary\n\n";
    // Pads each name after its colon to column 20, so "kind" gets 16 spaces, and a name of 20 or
    // more characters gets one space.
    const auto setting = [&](const std::string& name, const std::string& value) {
        out += "  " + name + ":" + std::string(name.size() < 20 ? 20 - name.size() : 1, ' ') +
               value + "\n";
    };
    out += "Settings\n";
    setting("data set", r.DataSetName);
    setting("kind", KindText(r));
    setting("measure", std::string(MeasureText(r)) + " (" + RunTitle(r) + ")");
    setting("samples", std::to_string(r.SampleCount));
    // CoordKind 1 is planar; any other value is reported as geographic.
    setting("coordinates", r.CoordKind == 1 ? "planar" : "geographic (km)");
    setting("distance classes", std::to_string(r.ClassCount));
    setting("permutations", tested ? std::to_string(r.PermutationsDone) : "off");
    setting("seed", std::to_string(r.Seed));
    // AlphaPct 5 shows as 95 %.
    setting("confidence", Short(100 - r.AlphaPct) + " %");
    setting("correction", std::string(CorrectionName(options.correction)) +
                              " (significant: p <= " + Short(inference.alpha) + ")");
    setting("mantel test", !r.Mantel.Run          ? "off"
                           : r.Mantel.LogDistance ? "on, ln distance"
                                                  : "on, distance");
    if (r.Jackknife.Run)
        setting("jackknife", std::string("over ") + EntriesWord(r.DataKind));
    if (r.Directions.Mode != DirectionMode::None) {
        const std::size_t count = r.Directions.List.size();
        setting("directions",
                std::to_string(count) + (r.Directions.Mode == DirectionMode::Weights
                                             ? " bearing weights (cos²)"
                                             : (count == 1 ? " sector" : " sectors")));
    }
    if (r.FilledGenotypes) {
        setting("missing alleles", "filled with the locus mean share (" +
                                       std::to_string(*r.FilledGenotypes) + " genotypes filled)");
    }
    // Caller-supplied settings come before the provenance lines and the version.
    for (const auto& [name, value] : options.extraSettings)
        setting(name, value);
    for (const auto& [name, value] : ProvenanceSettings(r))
        setting(name, value);
    setting("version", TOLMARA_VERSION);
    out += '\n';
    out += SummaryReferenceLine(r);
    out += "\n";
    out += SummaryPairsInNoClassLine(r);
    out += "\n";

    const std::string corrected = PValueHeading(options.correction);
    // Widths are in displayed characters. The corrected column and the two jackknife columns are
    // added only when used, and Sig ends the heading unpadded.
    std::string heading = Padded("Class", 5) + Padded("Lower", 10) + Padded("Upper", 10) +
                          Padded("Pairs", 9) + Padded("Mean d", 10) + Padded("Partic%", 8) +
                          Padded("Observed", 12) + Padded("CI low", 12) + Padded("CI high", 12) +
                          Padded("p_upper", 12) + Padded("p_lower", 12) + Padded("p_two", 12);
    if (!corrected.empty())
        heading += Padded(corrected, 13);
    const bool jackknife = r.Jackknife.Run;
    if (jackknife)
        heading += Padded("JK SE", 12) + Padded("approximate ± 2 SE", 26);
    heading += "Sig";
    // The rule is as long as the heading in characters, so the ± counts once.
    out += heading + "\n" + std::string(DisplayWidth(heading), '-') + "\n";
    // Rows follow inference.classes, whose number is bounded by ClassCount and the observed
    // values. ClassLower, ClassUpper and PairsPerClass are indexed without checks, so they must
    // hold at least that many entries.
    for (std::size_t k = 0; k < inference.classes.size(); ++k) {
        const ClassInference& c = inference.classes[k];
        // A class has a value unless NoValue marks it, the same rule as in RunInference; without a
        // value, the observed value and its interval read n/a.
        const bool hasValue = !(k < r.NoValue.size() && r.NoValue[k]);
        std::string line = Padded(std::to_string(k + 1), 5) + Padded(Short(r.ClassLower[k]), 10) +
                           Padded(Short(r.ClassUpper[k]), 10) +
                           Padded(Short(r.PairsPerClass[k]), 9) +
                           Padded(Short(inference.classDistances[k]), 10) +
                           Padded(ShortOr(At(r.ParticipationPct, k), "-"), 8) +
                           Padded(hasValue ? Short(r.Observed[k]) : "n/a", 12);
        // Without permutations, the confidence limits are shown as -.
        line += Padded(tested ? Short(r.CILower[k]) : "-", 12);
        line += Padded(tested ? Short(r.CIUpper[k]) : "-", 12);
        line += Padded(c.p ? Short(c.p->upper) : "-", 12);
        line += Padded(c.p ? Short(c.p->lower) : "-", 12);
        line += Padded(c.p ? Short(c.p->two) : "-", 12);
        if (!corrected.empty())
            line += Padded(ShortOr(CorrectedPValue(c, options.correction), "-"), 13);
        if (jackknife) {
            const std::optional<double> se = ClassJackknifeSE(r, k);
            line += Padded(ShortOr(se, "n/a"), 12);
            line += Padded(hasValue ? TwoSEInterval(r.Observed[k], se) : "n/a", 26);
        }
        // Untested classes show n/a; tested ones show a star when significant after the chosen
        // correction, and nothing otherwise.
        line += c.p ? (IsSignificant(inference, k) ? "*" : "") : "n/a";
        // Trailing padding is trimmed, so a row with an empty Sig cell ends at its last value.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    out += "\n";
    if (tested) {
        out += "* significant after the " + std::string(CorrectionName(options.correction)) +
               " correction at p <= " + Short(inference.alpha) +
               " (two-sided). Classes without a value are not tested (n/a).\n\n";
    }
    out += InferenceText(r, inference);
    // A directional run appends its per-direction summary under the same correction.
    if (r.Directions.Mode != DirectionMode::None)
        out += "\n" + FormatDirectionsSummary(r, options.correction);
    return out;
}

namespace {

// One class of the tidy table, without the line end.
std::string TidyRow(const Results& r, const RunInference& inference, std::size_t k) {
    const bool tested = r.NoPermutation == 0 && r.PermutationsDone > 0;
    const ClassInference& c = inference.classes[k];
    const bool hasValue = !(k < r.NoValue.size() && r.NoValue[k]);
    const std::optional<double> none;
    std::string out;
    // Each field brings its own leading comma, so the class number needs none, and a missing value
    // leaves an empty field between commas.
    const auto field = [&](const std::optional<double>& value) {
        out += ',';
        out += OptionalText(value);
    };
    out += std::to_string(k + 1);
    field(r.ClassLower[k]);
    field(r.ClassUpper[k]);
    field(r.PairsPerClass[k]);
    field(hasValue ? std::optional<double>(r.Observed[k]) : none);
    field(tested ? std::optional<double>(r.CILower[k]) : none);
    field(tested ? std::optional<double>(r.CIUpper[k]) : none);
    // shareBelow and shareAbove fill the p_below and p_above columns.
    field(c.shareBelow);
    field(c.shareAbove);
    field(At(r.MeanDistance, k));
    field(At(r.MinDistance, k));
    field(At(r.MaxDistanceInClass, k));
    field(At(r.ParticipationPct, k));
    field(At(r.ParticipationCv, k));
    field(c.p ? std::optional<double>(c.p->upper) : none);
    field(c.p ? std::optional<double>(c.p->lower) : none);
    field(c.p ? std::optional<double>(c.p->two) : none);
    field(c.bonferroni);
    field(c.holm);
    field(c.progressive);
    // The significant column is written directly: 1 or 0 when tested, empty otherwise.
    out += ",";
    if (c.p)
        out += IsSignificant(inference, k) ? "1" : "0";
    // The jackknife column follows only when the run had one, matching the heading.
    if (r.Jackknife.Run)
        field(ClassJackknifeSE(r, k));
    return out;
}

} // namespace

std::string FormatTidyTable(const Results& r, Correction correction) {
    const RunInference inference = InferFromResults(r, correction);
    const DirectionMode mode = r.Directions.Mode;
    std::string out = "class,lower,upper,pairs,observed,ci_lower,ci_upper,p_below,p_above,"
                      "mean_distance,min_distance,max_distance,participation,participation_cv,"
                      "p_upper,p_lower,p_two,p_bonferroni,p_holm,p_progressive,significant";
    out += r.Jackknife.Run ? ",jackknife_se" : "";
    // The column order must match TidyRow and the autocorrelation fields one field at a time.
    out += r.Autocorrelation.Run ? AutocorrelationTidyHeading() : "";
    // A directional run adds its rows after the ordinary ones (direction
    // empty), each naming its direction's centre.
    if (mode != DirectionMode::None)
        out += mode == DirectionMode::Weights ? ",direction,weight_sum" : ",direction";
    out += "\n";
    // Ordinary rows fill the direction columns with empty fields: one for sectors and two for
    // weights.
    const std::string noDirection = mode == DirectionMode::None      ? ""
                                    : mode == DirectionMode::Weights ? ",,"
                                                                     : ",";
    for (std::size_t k = 0; k < inference.classes.size(); ++k) {
        out += TidyRow(r, inference, k);
        if (r.Autocorrelation.Run)
            out += AutocorrelationTidyFields(r, inference.classes[k], k);
        out += noDirection + "\n";
    }
    // The bootstrap of r is the ordinary analysis's: a direction's rows
    // leave its columns empty.
    const std::string autocorrelationHeading =
        r.Autocorrelation.Run ? AutocorrelationTidyHeading() : std::string();
    // One empty field per comma of the autocorrelation heading, so a heading with three columns
    // gives three commas.
    const std::string noAutocorrelation(
        static_cast<std::size_t>(
            std::count(autocorrelationHeading.begin(), autocorrelationHeading.end(), ',')),
        ',');
    for (const DirectionView& view : DirectionViews(r, correction)) {
        for (std::size_t k = 0; k < view.inference.classes.size(); ++k) {
            out += TidyRow(view.results, view.inference, k);
            out += noAutocorrelation;
            out += ',';
            // The centre is written in its shortest exact form. A weighted run adds that
            // direction's weight sum for class k, which is empty when absent.
            out += ExactText(view.centre);
            if (mode == DirectionMode::Weights) {
                out += ',';
                out += OptionalText(At(view.direction->WeightSum, k));
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace tolmara
