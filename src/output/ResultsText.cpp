/*
 * Writes a run's Results as text: the fixed-layout report, the CSV, line lists of pairs per class
 * and of class diagnostics, and the table of the desktop program with its tab-separated copy.
 * RowCount and HasNoValue, shared with the JSON, live here too. The report goes through
 * ReportLineWriter, which tracks the current column so headings and cells land on fixed columns,
 * and the report and the CSV end lines with CR LF. Every table walks classes 0 to RowCount - 1. A
 * class without a value or without pairs is printed as 0, blanks, "-" or an empty field according
 * to each output's rule.
 */
#include "output/ResultsText.h"

#include "output/ResultRows.h"

#include "analyses/MeasureCatalog.h"
#include "output/AutocorrelationText.h"
#include "output/DirectionsText.h"
#include "output/RunInference.h"

#include "output/NumberText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace tolmara {

namespace {

// Used by the report and the CSV; TabSeparatedText ends lines with '\n' instead.
constexpr const char* kLineEnd = "\r\n";

// Writes report lines item by item, keeping the current column (from 1) for
// the print zones and the tab moves.
class ReportLineWriter {
  public:
    // The column counts bytes of text, not characters.
    void Text(std::string_view text) {
        out_ += text;
        column_ += static_cast<int>(text.size());
    }

    // Print zones start at columns 1, 15, 29, 43, ...; this always moves to
    // the next one, even from a zone start.
    void NextZone() {
        constexpr int kZoneWidth = 14;
        // From column 1 the next zone is 15, from 15 it is 29, and from 20 it is also 29.
        const int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
        Blanks(next - column_);
    }

    // Column `column`; when the line is already past it, the item goes to
    // that column of a new line, so columns stay aligned.
    void TabTo(int column) {
        // E.g. at column 40, TabTo(35) ends the line and writes 34 blanks, so the item starts at
        // column 35 of the new line.
        if (column_ > column) {
            EndLine();
            // From column 1, column - 1 blanks reach the target column.
            Blanks(column - 1);
        } else {
            Blanks(column - column_);
        }
    }

    void EndLine() {
        out_ += kLineEnd;
        column_ = 1;
    }

    void Line(std::string_view text) {
        Text(text);
        EndLine();
    }

    // Moves the text out; it is meant to be called once, at the end.
    std::string Take() { return std::move(out_); }

  private:
    // A count of 0 or less adds nothing, so an item reaching exactly the next column is followed
    // by the next item with no blank between them.
    void Blanks(int count) {
        if (count <= 0)
            return;
        out_.append(static_cast<std::size_t>(count), ' ');
        column_ += count;
    }

    std::string out_;
    int column_ = 1;
};

// Table columns of the report.
constexpr int kDistanceColumn = 5;
// The columns are 15 apart. A 15-character cell at column 20 ends at column 35, and the next item
// follows it with no blank; a 16-character one pushes the next item onto a new line.
constexpr int kPairsColumn = 20;
constexpr int kLowerLimitColumn = 35;
constexpr int kObservedColumn = 50;
constexpr int kUpperLimitColumn = 65;
constexpr int kBelowColumn = 80;
constexpr int kAboveColumn = 95;

// Decimals of the result patterns.
constexpr int kValueDecimals = 6;     // "0.000000"
constexpr int kReferenceDecimals = 4; // "0.0000"
constexpr int kShareDecimals = 3;     // "0.000"

// A negative or zero count allows no rows.
std::size_t SizeLimit(int count) {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// The observed value as the report and the CSV print it: a class without a
// value prints 0, as the report has no way to say "no value".
double PrintedObserved(const Results& r, std::size_t k) {
    return HasNoValue(r, k) ? 0.0 : r.Observed[k];
}

// A missing limit prints as 0, e.g. every confidence limit when the test was off and the vectors
// are empty.
double ValueOrZero(const std::vector<double>& values, std::size_t k) {
    return k < values.size() ? values[k] : 0.0;
}

// A share with three decimals, or nothing when the permutation test was off.
// A class without a value has no share either: every permutation value and
// the printed observed value are the same stand-in 0, and a share of 1.000
// would read as significant. In the report it keeps the width of a share
// ("0.000") as blanks so the row stays in line with the others; in the CSV
// the field is empty.
std::string ShareText(const Results& r, const std::vector<double>& shares, std::size_t k,
                      char decimalSymbol, bool keepWidth) {
    // With the test off the field is empty in both the report and the CSV; only a class without a
    // value keeps the width.
    if (r.NoPermutation != 0 || k >= shares.size())
        return "";
    if (HasNoValue(r, k))
        return keepWidth ? std::string(kShareDecimals + 2, ' ') : std::string();
    return PatternText(shares[k], kShareDecimals, decimalSymbol);
}

// Runs with the classic classes keep the fixed report and CSV; runs with
// another scheme, the upper rule or a cap add the per-class diagnostics, as
// their limits are no longer steps of one size.
bool ShowsDiagnostics(const Results& r) {
    // Only the width scheme with the strict boundary and no cap (MaxDistance of 0 or less) keeps
    // the classic output without diagnostics.
    return r.Scheme != ClassSchemeKind::Width || r.Boundary == BoundaryRule::Upper ||
           r.MaxDistance > 0;
}

// A diagnostic of class k with the given decimals, or "-" for a class
// without pairs.
std::string DiagnosticText(const std::vector<double>& values, std::size_t k, int decimals,
                           char decimalSymbol) {
    // A non-finite value (a class without pairs) or a missing one both print "-".
    if (k >= values.size() || !std::isfinite(values[k]))
        return "-";
    return PatternText(values[k], decimals, decimalSymbol);
}

// The diagnostics table after the results, in the report's columns.
void WriteDiagnostics(ReportLineWriter& report, const Results& results, std::size_t rows,
                      char decimalSymbol) {
    constexpr int kDistanceDecimals = 4;
    constexpr int kParticipationDecimals = 1;
    constexpr int kCvDecimals = 3;
    report.Line("");
    report.Line("Class diagnostics: distances of the pairs in each class and the samples taking "
                "part");
    report.Line("");
    // The headings reuse the result table's columns, so the diagnostics line up under it.
    const std::pair<int, const char*> headings[] = {
        {kDistanceColumn, "Class"},          {kPairsColumn, "Mean dist."},
        {kLowerLimitColumn, "Min. dist."},   {kObservedColumn, "Max. dist."},
        {kUpperLimitColumn, "Particip.[%]"}, {kBelowColumn, "CV particip."},
    };
    for (const auto& [column, heading] : headings) {
        report.TabTo(column);
        report.Text(heading);
    }
    report.EndLine();
    // 4 blanks and 91 dashes.
    report.Line(std::string(4, ' ') + std::string(91, '-'));
    for (std::size_t k = 0; k < rows; ++k) {
        // The cells are placed by headings[c], so both arrays must keep six entries in the same
        // order.
        const std::string cells[] = {
            std::to_string(k + 1),
            DiagnosticText(results.MeanDistance, k, kDistanceDecimals, decimalSymbol),
            DiagnosticText(results.MinDistance, k, kDistanceDecimals, decimalSymbol),
            DiagnosticText(results.MaxDistanceInClass, k, kDistanceDecimals, decimalSymbol),
            DiagnosticText(results.ParticipationPct, k, kParticipationDecimals, decimalSymbol),
            DiagnosticText(results.ParticipationCv, k, kCvDecimals, decimalSymbol),
        };
        for (std::size_t c = 0; c < std::size(cells); ++c) {
            report.TabTo(headings[c].first);
            report.Text(cells[c]);
        }
        report.EndLine();
    }
    report.Line("");
    // The pairs at distance 0 are always reported; the cap and the pairs beyond it only when there
    // is a cap.
    report.Line("     Pairs at distance 0      =            " +
                NumberItemText(static_cast<double>(results.PairsAtZero), decimalSymbol));
    if (results.MaxDistance > 0) {
        report.Line("     Maximum distance         =            " +
                    PlainNumberText(results.MaxDistance, decimalSymbol));
        report.Line("     Pairs beyond it          =            " +
                    NumberItemText(static_cast<double>(results.PairsBeyondCap), decimalSymbol));
    }
}

// The program's credit block: two lines of 42 characters, four lines, and
// one line between two rules of 44 characters.
void WriteCreditBlock(ReportLineWriter& report) {
    report.Line("      Tolmara: distograms and correlograms");
    report.Line("      of the spatial structure of samples.");
    report.Line("");
    report.Line("      Version " TOLMARA_VERSION);
    report.Line("      Input: multilocus genotypes, allele");
    report.Line("      frequencies, quantitative traits and");
    report.Line("      RAPD/AFLP band patterns.");
    report.Line("");
    // 8 blanks and 36 underscores give the 44-character rule.
    const std::string rule = std::string(8, ' ') + std::string(36, '_');
    report.Line(rule);
    report.Line("        Help and questions: see README.md");
    report.Line(rule);
}

// The value starts at the next print zone after the label: a 32-character label ends at column 33,
// so the value starts at column 43.
void WriteSetting(ReportLineWriter& report, std::string_view label, std::string_view value) {
    report.Text(label);
    report.NextZone();
    report.Text(value);
    report.EndLine();
}

} // namespace

std::size_t RowCount(const Results& r) {
    // The rows are the smallest of the class count and the arrays every row reads; e.g. a
    // ClassCount of 10 with only 8 observed values gives 8 rows.
    std::size_t rows = std::min({SizeLimit(r.ClassCount), r.ClassLower.size(), r.ClassUpper.size(),
                                 r.PairsPerClass.size(), r.Observed.size()});
    // These arrays are empty when the test was off and then do not bound the rows.
    for (const std::vector<double>* optional :
         {&r.CILower, &r.CIUpper, &r.PBelowLower, &r.PAboveUpper}) {
        if (!optional->empty())
            rows = std::min(rows, optional->size());
    }
    return rows;
}

bool HasNoValue(const Results& r, std::size_t k) {
    // A class past the end of NoValue counts as having a value.
    return k < r.NoValue.size() && r.NoValue[k] != 0;
}

// An empty title when the kind and option name no catalog measure.
std::string ReportTitle(SampleDataKind kind, double analysisOption) {
    const MeasureInfo* measure = FindMeasureOf(kind, analysisOption);
    return measure ? measure->reportTitle : "";
}

std::string RunTitle(const Results& results) {
    std::string title = ReportTitle(results.DataKind, results.AnalysisOption);
    // The suffix is added only for a corrected autocorrelation run.
    if (results.Autocorrelation.Run && results.Autocorrelation.Corrected)
        title += ", corrected: r_corr = r + 1/(n - 1)";
    return title;
}

// Every line of the report is kept exactly as users' files and reports have
// it, spacing and spelling included: scripts read reports by position.
std::string FormatReport(const Results& results, char decimalSymbol) {
    ReportLineWriter report;
    // 8 blanks and 33 stars, the frame of the title lines.
    const std::string stars = std::string(8, ' ') + std::string(33, '*');
    report.Line("");
    report.Line(stars);
    report.Line("        **         Results of          **");
    report.Line("        **           TOLMARA           **");
    report.Line("        **           (TOL)             **");
    report.Line(stars);
    report.Line("");
    WriteCreditBlock(report);
    report.Line("");
    report.Line("");

    WriteSetting(report, "     Name of the data set     = ", results.DataSetName);
    WriteSetting(report, "     Number of permutations   = ",
                 NumberItemText(results.PermutationCount, decimalSymbol));
    WriteSetting(report, "     Number of data points    = ",
                 NumberItemText(results.SampleCount, decimalSymbol));
    WriteSetting(report, "     Confidence interval [%]  = ",
                 NumberItemText(100 - results.AlphaPct, decimalSymbol));
    report.Line("");

    const std::string hashes(60, '#');
    report.Line(hashes);
    WriteSetting(report, "      ", RunTitle(results));
    report.Line(hashes);
    report.Line("");
    report.Line("Value indicating absense of spatial autocorrelation = " +
                PatternText(results.ReferenceValue, kReferenceDecimals, decimalSymbol));
    report.Line("");

    const std::pair<int, const char*> headings[] = {
        {kDistanceColumn, "Distance"},  {kPairsColumn, "N_Pairs"},
        {kLowerLimitColumn, "D(- CI)"}, {kObservedColumn, "D(obs.)"},
        {kUpperLimitColumn, "D(+ CI)"}, {kBelowColumn, "P(D)<(-CI)"},
        {kAboveColumn, "P(D)>(+ CI)"},
    };
    for (const auto& [column, heading] : headings) {
        report.TabTo(column);
        report.Text(heading);
    }
    report.EndLine();
    report.Line(std::string(4, ' ') + std::string(106, '-'));

    // The same rows as every other output, so a short array never gets indexed past its end.
    const std::size_t rows = RowCount(results);
    for (std::size_t k = 0; k < rows; ++k) {
        report.TabTo(kDistanceColumn);
        // A finite upper limit prints as "lower-upper"; the open last class prints as "> lower".
        report.Text(std::isfinite(results.ClassUpper[k])
                        ? ShortNumberText(results.ClassLower[k]) + "-" +
                              ShortNumberText(results.ClassUpper[k])
                        : "> " + ShortNumberText(results.ClassLower[k]));
        report.TabTo(kPairsColumn);
        report.Text(NumberItemText(results.PairsPerClass[k], decimalSymbol));
        report.TabTo(kLowerLimitColumn);
        // With the test off the limits print 0.000000 while the share columns stay empty.
        report.Text(PatternText(ValueOrZero(results.CILower, k), kValueDecimals, decimalSymbol));
        report.TabTo(kObservedColumn);
        report.Text(PatternText(PrintedObserved(results, k), kValueDecimals, decimalSymbol));
        report.TabTo(kUpperLimitColumn);
        report.Text(PatternText(ValueOrZero(results.CIUpper, k), kValueDecimals, decimalSymbol));
        report.TabTo(kBelowColumn);
        report.Text(ShareText(results, results.PBelowLower, k, decimalSymbol, true));
        report.TabTo(kAboveColumn);
        report.Text(ShareText(results, results.PAboveUpper, k, decimalSymbol, true));
        report.EndLine();
    }
    // The diagnostics table is appended after the results, using the same row count.
    if (ShowsDiagnostics(results))
        WriteDiagnostics(report, results, rows, decimalSymbol);
    return report.Take();
}

std::string FormatCsv(const Results& results, char decimalSymbol) {
    const std::size_t rows = RowCount(results);

    // A comma separates the fields as soon as one observed value has a
    // fraction; with a decimal comma that would split the numbers, so such
    // files always use ';'.
    char separator = ';';
    if (decimalSymbol != ',') {
        for (std::size_t k = 0; k < rows; ++k) {
            // Observed values whose short text has no '.', such as all whole numbers, keep ';'; a
            // single 0.25 switches the whole file to ','.
            if (ShortNumberText(PrintedObserved(results, k)).find('.') != std::string::npos) {
                separator = ',';
                break;
            }
        }
    }

    std::string csv;
    const bool diagnostics = ShowsDiagnostics(results);
    // The diagnostics columns follow the fixed ones, full precision, empty
    // for a class without pairs.
    const auto diagnosticFields = [&](std::size_t k) {
        // Six fields per class, the lower limit first, in the order of the diagnostic headings
        // written below.
        std::vector<std::string> fields;
        for (const std::vector<double>* values :
             {&results.ClassLower, &results.MeanDistance, &results.MinDistance,
              &results.MaxDistanceInClass, &results.ParticipationPct, &results.ParticipationCv}) {
            fields.push_back(k < values->size() && std::isfinite((*values)[k])
                                 ? PlainNumberText((*values)[k], decimalSymbol)
                                 : std::string());
        }
        return fields;
    };
    // The extra fields are appended only with diagnostics on, so the heading and every row gain
    // the same columns together.
    const auto line = [&](std::initializer_list<std::string> fields,
                          const std::vector<std::string>& extra) {
        bool first = true;
        for (const std::string& field : fields) {
            if (!first)
                csv += separator;
            csv += field;
            first = false;
        }
        if (diagnostics) {
            for (const std::string& field : extra)
                csv += separator + field;
        }
        csv += kLineEnd;
    };
    line({"Distance", "N Pairs", "CI_1", "D_ob", "D_ex", "CI_2", "P(D)<-CI", "P(D)>+CI"},
         {"Lower", "Mean distance", "Min distance", "Max distance", "Participation %",
          "CV participation"});
    // The reference value is the same in every row and fills the D_ex column.
    const std::string reference =
        PatternText(results.ReferenceValue, kReferenceDecimals, decimalSymbol);
    for (std::size_t k = 0; k < rows; ++k) {
        // The first column holds only the upper limit, not a range; the open last class holds ">
        // lower".
        line({std::isfinite(results.ClassUpper[k])
                  ? PlainNumberText(results.ClassUpper[k], decimalSymbol)
                  : "> " + PlainNumberText(results.ClassLower[k], decimalSymbol),
              PlainNumberText(results.PairsPerClass[k], decimalSymbol),
              PatternText(ValueOrZero(results.CILower, k), kValueDecimals, decimalSymbol),
              PatternText(PrintedObserved(results, k), kValueDecimals, decimalSymbol), reference,
              PatternText(ValueOrZero(results.CIUpper, k), kValueDecimals, decimalSymbol),
              ShareText(results, results.PBelowLower, k, decimalSymbol, false),
              ShareText(results, results.PAboveUpper, k, decimalSymbol, false)},
             diagnostics ? diagnosticFields(k) : std::vector<std::string>());
    }
    return csv;
}

std::vector<std::string> PairsPerClassLines(const ClassLimits& classes, int classCount,
                                            char decimalSymbol) {
    // The heading and a rule of 51 dashes come before the classes.
    std::vector<std::string> lines{"No - Lower limit - Upper limit  - N pairs",
                                   std::string(51, '-')};
    // The rows are bounded by the count and by every array read; a negative count gives no rows.
    const std::size_t rows = std::min({SizeLimit(classCount), classes.ClassLower.size(),
                                       classes.ClassUpper.size(), classes.PairsPerClass.size()});
    const std::string joiner = "    -    ";
    for (std::size_t k = 0; k < rows; ++k) {
        lines.push_back(std::to_string(k + 1) + joiner +
                        PlainNumberText(classes.ClassLower[k], decimalSymbol) + joiner +
                        (std::isfinite(classes.ClassUpper[k])
                             ? PlainNumberText(classes.ClassUpper[k], decimalSymbol)
                             : "> " + PlainNumberText(classes.ClassLower[k], decimalSymbol)) +
                        joiner + PlainNumberText(classes.PairsPerClass[k], decimalSymbol));
    }
    return lines;
}

// The same decimals as the report's diagnostics table: 4 for the distances, 1 for participation
// and 3 for its CV.
std::vector<std::string> ClassDiagnosticsLines(const Results& results, char decimalSymbol) {
    std::vector<std::string> lines{
        "No - Mean dist. - Min. dist. - Max. dist. - Particip.[%] - CV particip.",
        std::string(72, '-')};
    const std::string joiner = "    -    ";
    for (std::size_t k = 0; k < RowCount(results); ++k) {
        lines.push_back(std::to_string(k + 1) + joiner +
                        DiagnosticText(results.MeanDistance, k, 4, decimalSymbol) + joiner +
                        DiagnosticText(results.MinDistance, k, 4, decimalSymbol) + joiner +
                        DiagnosticText(results.MaxDistanceInClass, k, 4, decimalSymbol) + joiner +
                        DiagnosticText(results.ParticipationPct, k, 1, decimalSymbol) + joiner +
                        DiagnosticText(results.ParticipationCv, k, 3, decimalSymbol));
    }
    return lines;
}

// The rows are built as text cells; optional columns are added to the headings and to every row
// under the same conditions, so each row has as many cells as there are headings.
ResultsTable MakeResultsTable(const Results& results, Correction correction, char decimalSymbol) {
    constexpr int kPValueDigits = 6;
    constexpr int kMeanDistanceDecimals = 4; // as the report's diagnostics
    const RunInference inference = InferFromResults(results, correction);
    const bool tested = results.NoPermutation == 0;
    // A p-value column with the correction's name is added only when a correction was chosen.
    const bool corrected = correction != Correction::None;
    const bool jackknife = results.Jackknife.Run;

    ResultsTable table;
    table.headings = {"Class",   "Lower",    "Upper",   "Pairs",    "Mean distance",
                      "CI low",  "Observed", "CI high", "P(D)<-CI", "P(D)>+CI",
                      "p_upper", "p_lower",  "p_two"};
    if (corrected)
        table.headings.push_back(std::string("p_") + CorrectionName(correction));
    if (jackknife)
        table.headings.push_back("JK SE");

    // An empty cell when the value does not apply or the vector is too short.
    const auto value = [&](const std::vector<double>& values, std::size_t k, bool present) {
        return present && k < values.size() ? PatternText(values[k], kValueDecimals, decimalSymbol)
                                            : std::string();
    };
    const auto significant = [&](const std::optional<double>& p) {
        return p ? SignificantText(*p, kPValueDigits, decimalSymbol) : std::string();
    };
    // The member pointer picks the upper, lower or two-sided p-value; a missing class entry or
    // test gives an empty cell.
    const auto rawText = [&](const ClassInference* c, double PermutationPValues::*p) {
        return significant(c != nullptr && c->p ? std::optional<double>((*c->p).*p) : std::nullopt);
    };
    const std::size_t rows = RowCount(results);
    for (std::size_t k = 0; k < rows; ++k) {
        // A class without a value gets empty observed and limit cells.
        const bool hasValue = !HasNoValue(results, k);
        const ClassInference* c = k < inference.classes.size() ? &inference.classes[k] : nullptr;
        // The open last class gets an empty Upper cell, and a class without pairs gets an empty
        // mean distance.
        std::vector<std::string> row = {
            std::to_string(k + 1),
            PlainNumberText(results.ClassLower[k], decimalSymbol),
            std::isfinite(results.ClassUpper[k])
                ? PlainNumberText(results.ClassUpper[k], decimalSymbol)
                : std::string(),
            PlainNumberText(results.PairsPerClass[k], decimalSymbol),
            k < results.MeanDistance.size() && std::isfinite(results.MeanDistance[k])
                ? PatternText(results.MeanDistance[k], kMeanDistanceDecimals, decimalSymbol)
                : std::string(),
            value(results.CILower, k, tested && hasValue),
            value(results.Observed, k, hasValue),
            value(results.CIUpper, k, tested && hasValue),
            ShareText(results, results.PBelowLower, k, decimalSymbol, false),
            ShareText(results, results.PAboveUpper, k, decimalSymbol, false),
            rawText(c, &PermutationPValues::upper),
            rawText(c, &PermutationPValues::lower),
            rawText(c, &PermutationPValues::two),
        };
        if (corrected)
            row.push_back(significant(c ? CorrectedPValue(*c, correction) : std::nullopt));
        if (jackknife) {
            const std::vector<std::optional<double>>& se = results.Jackknife.ClassSE;
            row.push_back(significant(k < se.size() ? se[k] : std::nullopt));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Cells are joined by tabs and lines end with '\n'; cells are written as they are, without
// quoting.
std::string TabSeparatedText(const ResultsTable& table) {
    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += '\t';
            text += cells[c];
        }
        text += '\n';
    };
    line(table.headings);
    for (const std::vector<std::string>& row : table.rows)
        line(row);
    return text;
}

} // namespace tolmara
