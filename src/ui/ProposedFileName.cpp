/*
 * Makes a file stem from the data set's name and the measure. Kept characters pass through, and
 * each run of other characters becomes one '-'. The stem stops growing at 40 characters, loses '-'
 * and '.' at both ends, and becomes "results" when nothing is left. Then '-' and the measure's
 * catalog name are appended.
 */
#include "ui/ProposedFileName.h"

#include "analyses/MeasureCatalog.h"
#include "workspace/Workspace.h"

namespace tolmara::ui {

namespace {

constexpr std::size_t kMaxStemLength = 40;

bool Kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

} // namespace

std::string ProposedResultsName(const Results& results) {
    std::string stem;
    for (const char c : results.DataSetName) {
        // The length is checked before each character, so the stem holds at most 40 characters
        // before trimming and before the measure suffix.
        if (stem.size() >= kMaxStemLength)
            break;
        if (Kept(c)) {
            stem.push_back(c);
        } else if (!stem.empty() && stem.back() != '-') {
            stem.push_back('-');
        }
    }
    // No separator or dot at the ends: ".txt" must not follow a '.'.
    while (!stem.empty() && (stem.back() == '-' || stem.back() == '.'))
        stem.pop_back();
    while (!stem.empty() && (stem.front() == '-' || stem.front() == '.'))
        stem.erase(stem.begin());
    if (stem.empty())
        stem = "results";

    const MeasureInfo* measure = FindMeasureOf(results.DataKind, results.AnalysisOption);
    // An analysis option with no measure in the catalog leaves the stem without a suffix.
    if (measure != nullptr)
        stem += std::string("-") + measure->name;
    return stem;
}

} // namespace tolmara::ui
