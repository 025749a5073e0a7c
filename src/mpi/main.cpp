// tolmara-mpi: tolmara-cli over MPI, with the same options. Every rank runs
// its shard of the permutations with the code of `tolmara-cli --shard`;
// rank 0 gathers the partial results and merges them as `tolmara-cli merge`
// does, so the outputs equal those of one tolmara-cli run byte for byte,
// whatever the number of ranks. Rank 0 alone writes files, progress and
// messages; an error on any rank ends the run with that rank's message.
// SIGINT and SIGTERM (mpirun passes them on) cancel every rank, and no
// output is written.

#include "cli/CliApp.h"
#include "cli/CommandLine.h"
#include "cli/NumericLocale.h"
#include "mpi/RankExchange.h"

#include <mpi.h>

#include <csignal>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tolmara;
using namespace tolmara::cli;
using namespace tolmara::mpi;

RunControl runControl;

// The first signal asks the run to stop between permutations; the handler
// is reset, so a second one ends the process at once.
extern "C" void RequestCancel(int) {
    runControl.CancelRequested.store(true);
}

constexpr const char* kBatchToolPrefix = "tolmara-cli: ";

// The batch tool's messages as this program's, naming the rank when there
// are several.
std::string AsOwnMessages(const std::string& text, int rank, int size) {
    std::string result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(kBatchToolPrefix, 0) == 0) {
            line = "tolmara-mpi: " + line.substr(std::string(kBatchToolPrefix).size());
            const std::string error = "tolmara-mpi: error: ";
            if (size > 1 && line.rfind(error, 0) == 0)
                line.insert(error.size(), "rank " + std::to_string(rank) + ": ");
        }
        size_t at = line.find("'tolmara-cli --help'");
        if (at != std::string::npos)
            line.replace(at, 20, "'tolmara-mpi --help'");
        result += line + '\n';
    }
    return result;
}

// The batch tool's help and version as this program's: its name in the
// version line and the usage line; the options are the same.
std::string AsOwnHelp(const std::string& text) {
    std::string result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("tolmara-cli ", 0) == 0 || line.rfind("Usage: tolmara-cli ", 0) == 0)
            line.replace(line.find("tolmara-cli"), 11, "tolmara-mpi");
        result += line + '\n';
    }
    return result;
}

std::vector<const char*> Words(const std::vector<std::string>& words) {
    std::vector<const char*> pointers;
    for (const std::string& word : words)
        pointers.push_back(word.c_str());
    return pointers;
}

int Run(int argc, char** argv, int rank, int size) {
    std::ostringstream otherRanksOut;
    std::ostringstream messages;
    std::ostream& out = rank == 0 ? std::cout : otherRanksOut;

    CliEnvironment environment;
    environment.decimalSymbol = DecimalSymbolFromEnvironment();
    environment.stderrIsTerminal = rank == 0 && ::isatty(STDERR_FILENO) == 1;
    environment.control = &runControl;

    std::vector<std::string> words(argv, argv + argc);
    CommandLine commandLine;
    try {
        commandLine = ParseCommandLine(argc, Words(words).data());
        if (commandLine.settings.shard > 0)
            throw UsageError("--shard: tolmara-mpi splits the run over its ranks itself");
    } catch (const UsageError& error) {
        if (rank == 0) {
            std::cerr << "tolmara-mpi: error: " << error.what()
                      << "\nRun 'tolmara-mpi --help' for the options.\n";
        }
        return kExitUsage;
    }
    if (commandLine.action != CommandLine::Action::Run) {
        if (rank == 0)
            std::cout << AsOwnHelp(commandLine.text) << std::flush;
        return kExitSuccess;
    }

    // Without a test, or for the pairs list alone, there is nothing to
    // split: rank 0 runs it alone.
    if (commandLine.settings.noPermutation || OnlyPairsList(commandLine.settings)) {
        int status = kExitSuccess;
        if (rank == 0) {
            status = RunCli(argc, Words(words).data(), out, messages, environment);
            std::cerr << AsOwnMessages(messages.str(), 0, 1);
        }
        return ShareFromRankZero(status);
    }

    // Every rank draws the permutations of one seed.
    if (!commandLine.settings.seed) {
        unsigned long long seed = rank == 0 ? DrawSeed(environment) : 0;
        seed = ShareFromRankZero(seed);
        if (rank == 0)
            std::cerr << "seed: " << seed << '\n' << std::flush;
        words.insert(words.begin() + 1, {"--seed", std::to_string(seed)});
        commandLine = ParseCommandLine(static_cast<int>(words.size()), Words(words).data());
    }
    CliSettings shard = commandLine.settings;
    shard.shard = rank + 1;
    shard.shardCount = size;
    // The pairs list comes from the merged run.
    shard.printPairs = false;
    if (rank != 0) {
        // Only rank 0 writes; the others do not look at the destinations.
        for (std::optional<std::string>* path :
             {&shard.reportPath, &shard.csvPath, &shard.jsonPath, &shard.plotPath,
              &shard.summaryPath, &shard.tablePath, &shard.exportNativePath}) {
            path->reset();
        }
    }
    RankReport mine;
    mine.status = RunShard(shard, mine.text, out, messages, environment);
    if (mine.status != kExitSuccess)
        mine.text = messages.str();
    const std::vector<RankReport> reports = GatherAtRankZero(mine);

    int status = kExitSuccess;
    if (rank == 0) {
        std::vector<NamedPartial> partials;
        for (int r = 0; r < size && status == kExitSuccess; ++r) {
            const RankReport& report = reports[static_cast<std::size_t>(r)];
            if (report.status != kExitSuccess) {
                std::cerr << AsOwnMessages(report.text, r, size);
                status = report.status;
                break;
            }
            partials.push_back({"rank " + std::to_string(r), ParsePartialResult(report.text)});
        }
        if (status == kExitSuccess) {
            // Rank 0's own messages (warnings) come again from the merged run.
            std::ostringstream merged;
            status = WriteMergedRun(std::move(partials), OutputOptionWords(commandLine.settings),
                                    out, merged, environment);
            std::cerr << AsOwnMessages(merged.str(), 0, 1);
        }
    }
    return ShareFromRankZero(status);
}

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);

    struct sigaction action = {};
    action.sa_handler = RequestCancel;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    int status = kExitFailure;
    try {
        status = Run(argc, argv, rank, size);
    } catch (const std::exception& error) {
        std::cerr << "tolmara-mpi: error: rank " << rank << ": " << error.what() << '\n';
        MPI_Abort(MPI_COMM_WORLD, kExitFailure);
    }
    MPI_Finalize();
    return status;
}
