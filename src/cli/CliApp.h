#pragma once
// tolmara-cli as a function: reads the command line, loads the data file,
// confirms the general settings, runs the analysis and writes the outputs,
// with the same rules as the desktop program. Everything the process
// provides (streams, terminal, locale, Ctrl-C) comes in through the
// arguments, so tests run the whole tool in process.

#include "analyses/RunDriver.h"
#include "cli/CliSettings.h"
#include "cli/ShardMerge.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tolmara::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; // unusable data, failed or cancelled run, unwritable output
inline constexpr int kExitUsage = 2;   // a command line that cannot be used

struct CliEnvironment {
    char decimalSymbol = '.';      // of the user's numeric locale
    bool stderrIsTerminal = false; // draw the progress line on stderr
    // The run's cancel flag, owned by main so that Ctrl-C can set it; a
    // private one is used when absent.
    RunControl* control = nullptr;
    // Source of a seed from 0 to kMaxSeed when --seed is not given; the
    // system's entropy when empty.
    std::function<std::uint64_t()> drawSeed;
};

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment);

// A seed from 0 to kMaxSeed for a run without --seed.
std::uint64_t DrawSeed(const CliEnvironment& environment);

// The two halves of a run split over processes (tolmara-mpi). RunShard runs
// shard settings.shard of settings.shardCount and leaves its partial result
// in `partial`; WriteMergedRun joins the partial results and writes the
// run's outputs (`outputOptions` as typed: "--csv", "out.csv", ...). Both
// return the exit status.
int RunShard(const CliSettings& settings, std::string& partial, std::ostream& out,
             std::ostream& err, const CliEnvironment& environment);
int WriteMergedRun(std::vector<NamedPartial> partials,
                   const std::vector<std::string>& outputOptions, std::ostream& out,
                   std::ostream& err, const CliEnvironment& environment);

} // namespace tolmara::cli
