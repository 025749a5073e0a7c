#pragma once
// A run that cannot start or cannot go on: what is wrong, in the core's
// words, and what the user can do about it, which each front end words in
// its own terms (a dialog's control, an option of the batch tool), since
// only it knows them.

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolmara {

// What a user can do about a refusal. The core says what is wrong; each
// front end words the way out in its own terms (a dialog's control, an
// option of the batch tool), since only it knows them.
enum class WayOut {
    None,
    ChooseMeasure,                  // pick a measure before the run
    SelectEntry,                    // select at least one locus, trait or band
    LeaveOutLoci,                   // leave out the loci of `entries`
    LeaveOutLociOrFillMean,         // leave out the loci of `entries`, or fill with the mean
    LeaveOutLocusOrRaiseMaxAlleles, // leave out the locus `entries[0]`, or raise the largest code
    LowerMinAlleleFreqOrOtherLoci,  // lower the minimum allele frequency or select other loci
    LeaveOutUntypedSnps,            // SNP data: leave out the SNPs of `entries`, not typed in all
};

// A run that cannot start or cannot go on. what() says what is wrong, for
// the user; the way out is added by the front end.
class AnalysisRefusal : public std::runtime_error {
  public:
    explicit AnalysisRefusal(const std::string& problem, WayOut wayOut = WayOut::None,
                             std::vector<int> entries = {})
        : std::runtime_error(problem), wayOut_(wayOut), entries_(std::move(entries)) {}

    WayOut wayOut() const { return wayOut_; }
    // 1-based numbers of the loci, traits or bands the way out names.
    const std::vector<int>& entries() const { return entries_; }

  private:
    WayOut wayOut_;
    std::vector<int> entries_;
};

} // namespace tolmara
