/*
 * Builds the message for a refused or failed run: the core's own message, followed by a way-out
 * sentence worded in the dialogs' captions. WayOutText picks that sentence from the outcome's
 * WayOut value and starts it with a colon, semicolon or full stop, so it reads straight on from
 * the core's text. RunMessageText joins the two before they become window text.
 */
#include "ui/RunMessages.h"

#include "ui/MultilocusAnalysisDialog.h"
#include "ui/UserFormat.h"

namespace tolmara::ui {

namespace {

// Captions in these texts are the dialogs' own, kept exactly as the dialogs
// show them (two blanks in "Maximum  No." included).
std::string WayOutText(WayOut wayOut, const std::vector<int>& entries) {
    switch (wayOut) {
    case WayOut::None:
        return "";
    case WayOut::ChooseMeasure:
        return ": pick one of the options in the analysis dialog before Calculate.";
    case WayOut::SelectEntry:
        return "; move at least one to the selected list in the General Settings.";
    case WayOut::LeaveOutLoci:
        // Singular or plural by how many entries the outcome lists: exactly one gives "the locus",
        // any other count (none included) gives "these loci".
        return std::string("; deselect ") + (entries.size() == 1 ? "the locus" : "these loci") +
               " in the General Settings.";
    case WayOut::LeaveOutLociOrFillMean:
        return std::string("; deselect ") + (entries.size() == 1 ? "the locus" : "these loci") +
               " in the General Settings, or tick \"" + kFillMissingWithMeanCaption +
               "\" in the analysis dialog.";
    case WayOut::LeaveOutLocusOrRaiseMaxAlleles:
        return "; deselect the locus or raise \"Maximum  No. of alleles per locus\".";
    case WayOut::LowerMinAlleleFreqOrOtherLoci:
        return ". Lower the \"Minimum allele frequency (0-1)\" or select other loci.";
    case WayOut::LeaveOutUntypedSnps:
        return std::string("; deselect ") + (entries.size() == 1 ? "the locus" : "these loci") +
               " in the General Settings (the batch tool's --max-missing 0 leaves them out "
               "when the file is read).";
    }
    // Reached only when wayOut matches none of the cases above, so the function returns a value on
    // every path.
    return "";
}

} // namespace

QString RunMessageText(const RunOutcome& outcome) {
    // The two parts are joined before conversion, so CoreText turns the whole message at once.
    // With WayOut::None only the core's message remains.
    return CoreText(outcome.message + WayOutText(outcome.wayOut, outcome.wayOutEntries));
}

} // namespace tolmara::ui
