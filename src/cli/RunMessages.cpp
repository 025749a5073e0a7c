/*
 * Builds the message of a refused or failed run. RunMessageText appends to the core's message a
 * way out, phrased with the tool's options and chosen by outcome.wayOut; DataFileMessage then puts
 * the data file's name in front. The ways out that leave out loci spell the whole --skip list: the
 * user's current entries followed by the entry numbers the core named. The suggested option can
 * then be typed as it stands.
 */
#include "cli/RunMessages.h"

namespace tolmara::cli {

namespace {

// The --skip list that leaves out `entries` besides what it leaves out now.
std::string SkipListWith(const std::vector<std::string>& skip, const std::vector<int>& entries) {
    // With skip {"2", "name"} and entries {5, 7}, the list is "2,name,5,7"; repeats are not
    // removed.
    std::vector<std::string> all = skip;
    for (int entry : entries)
        all.push_back(std::to_string(entry));
    std::string list;
    for (const std::string& entry : all) {
        if (!list.empty())
            list += ',';
        list += entry;
    }
    return list;
}

std::string WayOutText(WayOut wayOut, const std::vector<int>& entries,
                       const CliSettings& settings) {
    // Each text starts with its own ";", ":" or "." because it is appended straight after the
    // core's message.
    switch (wayOut) {
    case WayOut::None:
        return "";
    case WayOut::ChooseMeasure:
        return "; choose one with --measure.";
    case WayOut::SelectEntry:
        return ": --skip leaves out every one; skip fewer.";
    case WayOut::LeaveOutLoci:
        return std::string("; leave ") + (entries.size() == 1 ? "it" : "them") +
               " out with --skip " + SkipListWith(settings.skip, entries) + ".";
    case WayOut::LeaveOutLociOrFillMean:
        return std::string("; leave ") + (entries.size() == 1 ? "it" : "them") +
               " out with --skip " + SkipListWith(settings.skip, entries) +
               ", or fill the missing alleles with the locus mean with --missing mean.";
    case WayOut::LeaveOutLocusOrRaiseMaxAlleles:
        return "; leave the locus out with --skip " + SkipListWith(settings.skip, entries) +
               " or raise --max-alleles.";
    case WayOut::LowerMinAlleleFreqOrOtherLoci:
        return ". Lower --min-allele-freq or leave out other loci with --skip.";
    case WayOut::LeaveOutUntypedSnps:
        return "; --max-missing 0 keeps only the SNPs typed in every sample.";
    }
    // Reached only for a value outside the listed cases.
    return "";
}

} // namespace

std::string DataFileMessage(const CliSettings& settings, const std::string& message) {
    return settings.dataFile + ": " + message;
}

std::string RunMessageText(const RunOutcome& outcome, const CliSettings& settings) {
    return DataFileMessage(
        settings, outcome.message + WayOutText(outcome.wayOut, outcome.wayOutEntries, settings));
}

} // namespace tolmara::cli
