/*
 * Renders the parts of the outputs specific to the autocorrelation measure: extra per-class JSON
 * fields, a run-level JSON object, a fixed-width summary block and extra tidy-table columns. The
 * per-class vectors (bootstrap limits, used counts, distinct resamples, NoValue) are all looked up
 * with a bounds check on k, falling back to null, "-" or an empty field. The bootstrap-only
 * figures appear only when Bootstraps is above zero.
 */
#include "output/AutocorrelationText.h"

#include "output/NumberText.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace tolmara {

namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr const char* kDistanceRule = "GenAlEx codominant (squared-distance convention)";
constexpr const char* kMissingRule = "missing loci interpolated with the locus mean (as GenAlEx)";

bool Bootstrapped(const Results& r) {
    return r.Autocorrelation.Bootstraps > 0;
}

std::optional<double> BootAt(const std::vector<std::optional<double>>& limits, std::size_t k) {
    return k < limits.size() ? limits[k] : std::nullopt;
}

// True when a class's resamples held fewer distinct draws than resamples were made: 1000
// bootstraps with 640 distinct marks the class. It is always false without the bootstrap.
bool FewDistinct(const Results& r, std::size_t k) {
    const AutocorrelationResults& a = r.Autocorrelation;
    return Bootstrapped(r) && k < a.DistinctResamples.size() &&
           a.DistinctResamples[k] < static_cast<double>(a.Bootstraps);
}

OrderedJson Optional(const std::optional<double>& value) {
    return value ? OrderedJson(*value) : OrderedJson(nullptr);
}

std::string Short(double value) {
    return SignificantText(value, 6, '.');
}

// Gives the shortest text that reads back to the same double, or an empty string if to_chars
// fails.
std::string ExactText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// Absent and non-finite values both become an empty field.
std::string OptionalText(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? ExactText(*value) : std::string();
}

// Right-aligns by byte count and always appends one separating space; longer text is not cut. For
// example, Padded("r", 5) gives four spaces, "r", then a space.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : std::string(width - text.size(), ' ') + text + " ";
}

// Joins the names with ", ", or returns `none` when the list is empty.
std::string NamesOr(const std::vector<std::string>& names, const char* none) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? std::string(none) : text;
}

} // namespace

const char* AutocorrelationValueName(const Results& results) {
    return results.Autocorrelation.Corrected ? "r_corr" : "r";
}

void AddAutocorrelationClassJson(OrderedJson& row, const Results& results,
                                 const ClassInference* inference, std::size_t k) {
    const AutocorrelationResults& a = results.Autocorrelation;
    // A null inference gives null p_one and tail.
    row["p_one"] = Optional(inference ? inference->pOne : std::nullopt);
    row["tail"] =
        inference && !inference->tail.empty() ? OrderedJson(inference->tail) : OrderedJson(nullptr);
    row["boot_lower"] = Optional(BootAt(a.BootLower, k));
    row["boot_upper"] = Optional(BootAt(a.BootUpper, k));
    // Without the bootstrap, the three keys below are left out of the row, not written as null.
    if (!Bootstrapped(results))
        return;
    row["boot_used"] = k < a.BootUsed.size() ? a.BootUsed[k] : 0;
    // Distinct resamples are held as a double: a non-finite count becomes null, and a finite one
    // is truncated to an integer.
    const double distinct = k < a.DistinctResamples.size() ? a.DistinctResamples[k] : 0;
    row["distinct_resamples"] = std::isfinite(distinct)
                                    ? OrderedJson(static_cast<std::int64_t>(distinct))
                                    : OrderedJson(nullptr);
    row["few_distinct_resamples"] = FewDistinct(results, k);
}

OrderedJson AutocorrelationJson(const Results& results) {
    const AutocorrelationResults& a = results.Autocorrelation;
    OrderedJson out;
    out["statistic"] = AutocorrelationValueName(results);
    out["corrected"] = a.Corrected;
    out["e"] = a.Expected;
    out["distance"] = kDistanceRule;
    out["missing"] = kMissingRule;
    out["interpolated"] = a.InterpolatedCells;
    out["untyped_individuals"] = a.UntypedIndividuals;
    out["genetic_variation"] = a.GeneticVariation;
    out["bootstrap"] = a.Bootstraps;
    return out;
}

std::string AutocorrelationSummaryText(const Results& r, const RunInference& inference) {
    const AutocorrelationResults& a = r.Autocorrelation;
    std::string out = "Autocorrelation coefficient r (Smouse & Peakall 1999)\n";
    out += std::string("  distance: ") + kDistanceRule + "; " + kMissingRule + ": " +
           std::to_string(a.InterpolatedCells) +
           " pair-locus cells; untyped at every locus: " + NamesOr(a.UntypedIndividuals, "none") +
           "\n";
    if (a.Corrected) {
        out += "  values: r_corr = r + 1/(n - 1) (Peakall et al. 2003), envelope and bootstrap "
               "limits shifted alike; reference 0 (E = " +
               Short(a.Expected) + " for r as defined)\n";
    } else {
        out += "  values: r as defined; reference E = -1/(n - 1) = " + Short(a.Expected) + "\n";
    }
    if (!a.GeneticVariation)
        out += "  no genetic variation: r has no value in any class\n";
    if (Bootstrapped(r)) {
        out += "  bootstrap: " + std::to_string(a.Bootstraps) +
               " resamples of each class's pairs, C fixed; pairs sharing an individual are not "
               "independent, so the bars are narrower than they should be\n";
    }
    const std::string value = AutocorrelationValueName(r);
    out += "  " + Padded("Class", 5) + Padded(value, 12) + Padded("Boot low", 12) +
           Padded("Boot high", 12) + Padded("B'", 6) + Padded("P_one", 10) + "Tail\n";
    // Rows follow inference.classes; Observed is indexed unchecked, so it must hold every class
    // that has a value.
    for (std::size_t k = 0; k < inference.classes.size(); ++k) {
        const ClassInference& c = inference.classes[k];
        // A class missing from NoValue counts as having a value.
        const bool hasValue = !(k < r.NoValue.size() && r.NoValue[k]);
        const std::optional<double> low = BootAt(a.BootLower, k), high = BootAt(a.BootUpper, k);
        std::string line = "  " + Padded(std::to_string(k + 1), 5) +
                           Padded(hasValue ? Short(r.Observed[k]) : "n/a", 12);
        line += Padded(low ? Short(*low) : "-", 12) + Padded(high ? Short(*high) : "-", 12);
        line += Padded(
            Bootstrapped(r) && k < a.BootUsed.size() ? std::to_string(a.BootUsed[k]) : "-", 6);
        line += Padded(c.pOne ? Short(*c.pOne) : "-", 10);
        line += c.tail.empty() ? "-" : c.tail;
        if (FewDistinct(r, k))
            line += " (few distinct resamples)";
        out += line + "\n";
    }
    // The trailing blank line separates this block from what follows.
    return out + "\n";
}

// The order here must match the fields of AutocorrelationTidyFields, seven columns after the
// leading comma.
std::string AutocorrelationTidyHeading() {
    return ",p_one,tail,boot_lower,boot_upper,boot_used,distinct_resamples";
}

std::string AutocorrelationTidyFields(const Results& r, const ClassInference& c, std::size_t k) {
    const AutocorrelationResults& a = r.Autocorrelation;
    // The tail is written as it stands, with no quoting.
    std::string out = "," + OptionalText(c.pOne) + "," + c.tail;
    out += "," + OptionalText(BootAt(a.BootLower, k)) + "," + OptionalText(BootAt(a.BootUpper, k));
    out += ",";
    // Without the bootstrap, boot_used and distinct_resamples stay empty, while the limit columns
    // still print whatever the limit vectors hold.
    if (Bootstrapped(r) && k < a.BootUsed.size())
        out += std::to_string(a.BootUsed[k]);
    out += ",";
    if (Bootstrapped(r) && k < a.DistinctResamples.size())
        out += OptionalText(a.DistinctResamples[k]);
    return out;
}

} // namespace tolmara
