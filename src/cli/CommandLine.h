#pragma once
// Reading tolmara-cli's command line into a CliSettings:
//
//     tolmara-cli [--kind KIND] --measure MEASURE [options] DATAFILE
//
// Every option is checked here, except --skip names, which can only be
// matched against the loaded data. A command line that cannot be used throws
// UsageError with one message that names the option and what it accepts.

#include "cli/CliSettings.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tolmara::cli {

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion };
    Action action = Action::Run;
    CliSettings settings; // for Run
    std::string text;     // the help or version text to print
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// tolmara-cli merge PARTIAL... [--report F] [--csv F] [--json F] [--plot F]
// (argv[0] is "merge"). The output options are checked with the merged run's
// command line.
struct MergeCommandLine {
    bool showHelp = false;
    std::string text; // the help text
    std::vector<std::string> partials;
    std::vector<std::string> outputOptions; // as typed: "--csv", "out.csv", ...
};

MergeCommandLine ParseMergeCommandLine(int argc, const char* const* argv);
// The measure of --measure for a kind known only once the data file was
// read (no --kind given); UsageError when the kind has no such measure.
const MeasureChoice* ResolveMeasure(const KindChoice& kind, const std::string& name);

// The long name of every option and the name of the data file argument, as
// the parser knows them: what the help must document.
std::vector<std::string> OptionNames();

// The options that do not change any number of the results: where outputs
// go and how the run is carried out (and --help, --version, DATAFILE).
const std::vector<std::string>& OptionsNotChangingNumbers();

} // namespace tolmara::cli
