#pragma once
// The text forms of a run's results: the fixed-layout report, the CSV file,
// the pairs-per-class list and the full-precision JSON. All read a Results
// (and its own snapshot of the run's settings) and change nothing. Rows run
// over the classes the result arrays really hold.

#include "inference/MultipleTesting.h"
#include "workspace/Workspace.h"

#include <string>
#include <vector>

namespace tolmara {

// Title of the report for a data kind and measure; empty when the pair is
// outside the table of titles.
std::string ReportTitle(SampleDataKind kind, double analysisOption);
// The title of a run's outputs: the report title, naming the corrected
// form of Smouse & Peakall's r when the run gave it.
std::string RunTitle(const Results& results);

// The whole report, lines ended by CR LF, the last one too.
std::string FormatReport(const Results& results, char decimalSymbol);

// The whole CSV file, lines ended by CR LF. With a decimal comma the
// separator is always ';'.
std::string FormatCsv(const Results& results, char decimalSymbol);

// The list of the pairs-per-class window and of `tolmara-cli --pairs`: the
// heading, the hyphen rule and one line per class the arrays hold (at most
// classCount).
std::vector<std::string> PairsPerClassLines(const ClassLimits& classes, int classCount,
                                            char decimalSymbol);

// The per-class diagnostics of a run for the pairs-per-class window: a
// heading, a hyphen rule and one line per class ("-" where a class has no
// pairs), in the list's own style.
std::vector<std::string> ClassDiagnosticsLines(const Results& results, char decimalSymbol);

// The per-class table of the desktop program's results view: headings and
// one row of cells per class. The cells the CSV file has are written as it
// writes them (limits and pairs as plain numbers, the observed value and the
// confidence limits with six decimals, the shares with three); the mean
// distance as the report's diagnostics; the p-values raw and, with a
// correction other than none, corrected, and the jackknife's SE when the run
// has one, with six significant digits. A cell is empty where a class has no
// value, the test did not run or an upper limit is open.
struct ResultsTable {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
};
ResultsTable MakeResultsTable(const Results& results, Correction correction, char decimalSymbol);

// The table as spreadsheets take it from the clipboard: the heading row,
// then the rows, cells separated by tabs, each line ended by '\n'.
std::string TabSeparatedText(const ResultsTable& table);

// Full-precision results for scripts (see docs/cli.md); `correction` is the
// one named as chosen (all of them are written). With the data set of an
// imported file, its sample names, source format and original allele codes
// are written too.
std::string FormatResultsJson(const Results& results);
std::string FormatResultsJson(const Results& results, Correction correction,
                              const DataSetFields* imported = nullptr);

} // namespace tolmara
