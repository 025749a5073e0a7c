// The command line of tolmara-cli: defaults, the kind/measure table, and one
// clear usage error (exit status 2) for every kind of mistake.

#include "cli/CommandLine.h"
#include "cli/CliTestSupport.h"
#include "cli/PlotOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tolmara::cli {
namespace {

using test::RunTool;

// Builds argv as main would receive it, with the program name first, and parses it without running
// anything. Any action other than Run, such as help or an error, fails the calling test. The argv
// pointers point into args, which stays alive until the parse returns.
CliSettings Parse(std::vector<std::string> args) {
    std::vector<const char*> argv = {"tolmara-cli"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    const CommandLine commandLine = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(commandLine.action, CommandLine::Action::Run);
    return commandLine.settings;
}

// Only the options that select the measure and the data file are given, so every other field shows
// its default.
TEST(CommandLine, DefaultsAreThoseOfTheSettingsDialogs) {
    const CliSettings settings = Parse({"--kind", "multilocus", "--measure", "gregorius", "d.txt"});
    SCOPED_TRACE(DescribeSettings(settings));
    EXPECT_EQ(settings.dataFile, "d.txt");
    EXPECT_EQ(settings.coordKind, 1);
    EXPECT_EQ(settings.classCount, 10);
    EXPECT_FALSE(settings.classSize.has_value());
    EXPECT_EQ(settings.permutations, 1000);
    EXPECT_FALSE(settings.noPermutation);
    EXPECT_EQ(settings.confidencePct, 95);
    EXPECT_TRUE(settings.skip.empty());
    EXPECT_EQ(settings.ploidy, 2);
    EXPECT_EQ(settings.minAlleleFreq, 0.05);
    EXPECT_EQ(settings.maxAlleles, 20);
    EXPECT_FALSE(settings.seed.has_value());
    // 0 is the default even though --threads 0 is refused as a usage error, so a 0 here can only
    // mean the option was not given.
    EXPECT_EQ(settings.threads, 0);
    // No output named: the report goes to standard output.
    EXPECT_EQ(settings.reportPath, "-");
    // No CSV or JSON path is set, the pairs list is off and the run is not quiet.
    EXPECT_FALSE(settings.csvPath || settings.jsonPath || settings.printPairs || settings.quiet);
}

// Covers the --kind=multilocus form with '=', decimal commas, repeated --skip options whose lists
// join in order (a name with a space kept whole) and the largest seed accepted.
TEST(CommandLine, EveryOptionReachesTheSettings) {
    const CliSettings settings = Parse({"--kind=multilocus",
                                        "--measure",
                                        "moran",
                                        "--coords",
                                        "geographic",
                                        "--classes",
                                        "7",
                                        "--class-size",
                                        "12,5",
                                        "--permutations",
                                        "999",
                                        "--confidence",
                                        "99.5",
                                        "--skip",
                                        "2,PGI-B",
                                        "--skip",
                                        "Frag 3",
                                        "--ploidy",
                                        "1",
                                        "--min-allele-freq",
                                        "0,1",
                                        "--max-alleles",
                                        "40",
                                        "--seed",
                                        "9007199254740991",
                                        "--threads",
                                        "3",
                                        "--csv",
                                        "a.csv",
                                        "--json",
                                        "-",
                                        "--pairs",
                                        "--quiet",
                                        "d.txt"});
    SCOPED_TRACE(DescribeSettings(settings));
    EXPECT_EQ(settings.measure->analysisOption, 2);
    EXPECT_EQ(settings.coordKind, 2);
    EXPECT_EQ(settings.classCount, 7);
    // "12,5" is read with a decimal comma, giving 12.5, and "0,1" for --min-allele-freq gives 0.1
    // in the same way.
    EXPECT_EQ(settings.classSize, 12.5); // a decimal comma reads as in the settings dialog
    EXPECT_EQ(settings.permutations, 999);
    EXPECT_EQ(settings.confidencePct, 99.5);
    EXPECT_EQ(settings.skip, (std::vector<std::string>{"2", "PGI-B", "Frag 3"}));
    EXPECT_EQ(settings.ploidy, 1);
    EXPECT_EQ(settings.minAlleleFreq, 0.1);
    EXPECT_EQ(settings.maxAlleles, 40);
    EXPECT_EQ(settings.seed, 9007199254740991ULL);
    EXPECT_EQ(settings.threads, 3);
    // Naming any other output drops the default report on stdout; compare the "-" in the defaults
    // test.
    EXPECT_FALSE(settings.reportPath.has_value()); // another output was named
    EXPECT_EQ(settings.csvPath, "a.csv");
    EXPECT_EQ(settings.jsonPath, "-");
    EXPECT_TRUE(settings.printPairs && settings.quiet);
}

// Every numeric option reads a number as the data files do: with a sign,
// a point and an exponent (1e3), a whole number in any of these forms.
TEST(CommandLine, NumbersInExponentFormAreReadAsInTheDataFiles) {
    // Whole-number options accept any form whose value is whole: "1.2E1" is 12, "9.99e2" is 999
    // and "+4e1" is 40. A value that is not whole, such as 2.5e0 for --permutations, is refused in
    // the usage-error table.
    const CliSettings settings = Parse({"--kind",
                                        "multilocus",
                                        "--measure",
                                        "gregorius",
                                        "--classes",
                                        "1.2E1",
                                        "--class-size",
                                        "1e3",
                                        "--permutations",
                                        "9.99e2",
                                        "--confidence",
                                        "9.9e1",
                                        "--min-allele-freq",
                                        "5e-2",
                                        "--max-alleles",
                                        "+4e1",
                                        "--seed",
                                        "1e15",
                                        "--threads",
                                        "2e0",
                                        "--ploidy",
                                        "1e0",
                                        "--max-distance",
                                        "2.5e3",
                                        "d.txt"});
    SCOPED_TRACE(DescribeSettings(settings));
    EXPECT_EQ(settings.classCount, 12);
    EXPECT_EQ(settings.classSize, 1000);
    EXPECT_EQ(settings.permutations, 999);
    EXPECT_EQ(settings.confidencePct, 99);
    EXPECT_EQ(settings.minAlleleFreq, 0.05);
    EXPECT_EQ(settings.maxAlleles, 40);
    EXPECT_EQ(settings.seed, 1'000'000'000'000'000ULL);
    EXPECT_EQ(settings.threads, 2);
    EXPECT_EQ(settings.ploidy, 1);
    // Without '%' the cap is an absolute distance: 2.5e3 is 2500.
    EXPECT_EQ(settings.scheme.MaxDistance, 2500);

    // The limits list allows spaces after the commas, and "5e1%" becomes the fraction 50/100 = 0.5
    // with MaxDistanceIsFraction set.
    const CliSettings limits =
        Parse({"--kind", "traits", "--measure", "block", "--class-scheme", "limits", "--limits",
               "1e2, 2.5E2,1e3", "--max-distance", "5e1%", "d.txt"});
    EXPECT_EQ(limits.scheme.Limits, (std::vector<double>{100, 250, 1000}));
    EXPECT_EQ(limits.scheme.MaxDistance, 0.5);
    EXPECT_TRUE(limits.scheme.MaxDistanceIsFraction);
}

// Width is the default scheme, with the strict boundary and a MaxDistance of 0, meaning no cap.
// The count scheme defaults to the upper boundary. '%' turns the cap into a fraction, and
// --boundary upper with a plain number keeps the width scheme with an absolute cap.
TEST(CommandLine, ClassSchemeOptions) {
    const std::vector<std::string> head = {"--kind", "traits", "--measure", "block"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = head;
        args.insert(args.end(), more.begin(), more.end());
        args.push_back("d.txt");
        return Parse(args).scheme;
    };
    const ClassScheme defaults = with({});
    EXPECT_EQ(defaults.Kind, ClassSchemeKind::Width);
    EXPECT_EQ(defaults.Boundary, BoundaryRule::Strict);
    EXPECT_EQ(defaults.MaxDistance, 0);
    const ClassScheme count = with({"--class-scheme", "count", "--max-distance", "50%"});
    EXPECT_EQ(count.Kind, ClassSchemeKind::Count);
    EXPECT_EQ(count.Boundary, BoundaryRule::Upper);
    EXPECT_EQ(count.MaxDistance, 0.5);
    EXPECT_TRUE(count.MaxDistanceIsFraction);
    const ClassScheme limits = with({"--class-scheme", "limits", "--limits", "0.2, 0.5,1"});
    EXPECT_EQ(limits.Limits, (std::vector<double>{0.2, 0.5, 1}));
    const ClassScheme upper = with({"--boundary", "upper", "--max-distance", "250"});
    EXPECT_EQ(upper.Boundary, BoundaryRule::Upper);
    EXPECT_EQ(upper.MaxDistance, 250);
    EXPECT_FALSE(upper.MaxDistanceIsFraction);
}

TEST(CommandLine, NoPermutationSwitchesTheTestOff) {
    const CliSettings settings =
        Parse({"--kind", "traits", "--measure", "block", "--no-permutation", "d.txt"});
    EXPECT_TRUE(settings.noPermutation);
}

// Walks the whole kind/measure table. Some measure names, such as gregorius, exist under more than
// one kind, so --kind must pick the measure entry of its own kind, with a matching data kind and
// the same analysis option.
TEST(CommandLine, EveryMeasureOfTheTableSelectsItsKindAndOption) {
    for (const KindChoice& kind : KindChoices()) {
        for (const MeasureChoice& measure : kind.measures) {
            SCOPED_TRACE(std::string(kind.name) + " " + measure.name);
            const CliSettings settings =
                Parse({"--kind", kind.name, "--measure", measure.name, "d.txt"});
            EXPECT_EQ(settings.kind->dataKind, kind.dataKind);
            EXPECT_EQ(settings.measure->dataKind, kind.dataKind);
            EXPECT_EQ(settings.measure->analysisOption, measure.analysisOption);
        }
    }
}

// One command line that must be refused, with the text its error has to contain.
struct UsageCase {
    std::vector<std::string> args; // before the data file
    std::string message;           // part of the message on stderr
};

// Every case is a usage error with exit status 2. Stderr must begin with the error prefix, contain
// the expected text and point to "tolmara-cli --help", and stdout must stay empty.
TEST(CommandLine, UnusableCommandLinesExitWithStatus2AndSayWhy) {
    const std::vector<std::string> genotypes = {"--kind", "multilocus", "--measure", "gregorius"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = genotypes;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Covers unknown words, an option given without the option it depends on, options that do not
    // apply to the chosen kind, measure, format or scheme, two outputs naming one file, and
    // numbers that are out of range, not whole, overflowing (1e400, 1e999), not a number, or cut
    // short ("1e").
    const UsageCase cases[] = {
        {{"--kind", "snps", "--measure", "gregorius"},
         "--kind: expected multilocus, frequencies, traits or bands, found 'snps'"},
        {{"--kind", "multilocus", "--measure", "nei"},
         "--measure: 'nei' is not a measure of --kind multilocus; expected gregorius, moran, "
         "geary, common, loiselle, ritland or smouse-peakall"},
        {with({"--format", "arlequin"}),
         "--format: expected native, genepop, genalex, spagedi, fstat, structure, genetix or vcf, "
         "found 'arlequin'"},
        {with({"--samples", "s.csv", "--match-samples", "name"}),
         "--match-samples: expected id or order, found 'name'"},
        {with({"--match-samples", "order"}),
         "--match-samples needs --samples SHEET: it says how the sheet's rows are matched"},
        {with({"--structure-columns", "label,population"}),
         "--structure-columns: expected label, pop or skip separated by commas, found "
         "'population'"},
        {with({"--structure-columns", "label,pop,pop"}),
         "--structure-columns: pop is named twice; a file has one pop column"},
        {with({"--format", "fstat", "--structure-columns", "label"}),
         "--structure-columns applies to STRUCTURE files only, not to --format fstat"},
        {with({"--plot-at", "left"}), "--plot-at: expected middle or mean, found 'left'"},
        {with({"--plot-at", "mean"}), "--plot-at applies to the plot; give --plot FILE"},
        {with({"--distances", ""}), "--distances: expected a file name, found an empty name"},
        {with({"--missing", "ignore"}),
         "--missing: expected compare, skip or mean, found 'ignore'"},
        {{"--kind", "multilocus", "--measure", "gregorius", "--missing", "skip"},
         "--missing applies to --measure common of multilocus genotypes"},
        {{"--kind", "multilocus", "--measure", "common", "--missing", "mean"},
         "--missing mean applies to --measure moran and geary of multilocus genotypes"},
        {with({"--format", "native", "--samples", "s.csv"}),
         "--samples applies to imported files only, not to --format native"},
        {{"--kind", "traits", "--measure", "block", "--export-native", "n.txt"},
         "--export-native applies to --kind multilocus and frequencies only"},
        {with({"--export-native", "out.txt", "--json", "out.txt"}),
         "--json and --export-native name the same file 'out.txt'"},
        {with({"--coords", "polar"}), "--coords: expected planar or geographic, found 'polar'"},
        {with({"--seed", "-1"}),
         "--seed: expected a whole number from 0 to 9007199254740991, found '-1'"},
        {with({"--seed", "9007199254740992"}), "found '9007199254740992'"},
        {with({"--seed", "1.5"}), "--seed: expected a whole number"},
        {with({"--seed", "abc"}), "found 'abc'"},
        {with({"--classes", "0"}), "--classes: expected a whole number from 1 to 10000, found '0'"},
        {with({"--class-size", "0"}), "--class-size: expected a number above 0, found '0'"},
        {with({"--class-size", "wide"}), "--class-size: expected a number above 0, found 'wide'"},
        {with({"--permutations", "2.5e0"}), "--permutations: expected a whole number from 1 to"},
        {with({"--permutations", "1e400"}), "--permutations: expected a whole number from 1 to"},
        {with({"--classes", "1e"}), "--classes: expected a whole number from 1 to 10000"},
        {with({"--class-size", "1e999"}), "--class-size: expected a number above 0"},
        {with({"--permutations", "10", "--no-permutation"}),
         "--permutations and --no-permutation exclude each other"},
        {with({"--confidence", "100.5"}),
         "--confidence: expected a percentage above 0 and at most 100, found '100.5'"},
        {with({"--confidence", "nan"}), "--confidence: expected a percentage"},
        {with({"--ploidy", "3"}), "--ploidy: expected 1 (haploid) or 2 (diploid), found '3'"},
        {with({"--min-allele-freq", "1.5"}), "--min-allele-freq: expected a frequency from 0 to 1"},
        {with({"--max-alleles", "0"}), "--max-alleles: expected a whole number from 1 to 100000"},
        {with({"--threads", "0"}), "--threads: expected a whole number from 1 to 1024, found '0'"},
        {with({"--skip", "1,,3"}), "--skip: expected comma-separated numbers or names, found an "
                                   "empty entry in '1,,3'"},
        {with({"--report", "out.txt", "--csv", "out.txt"}),
         "--report and --csv name the same file 'out.txt'"},
        {{"--kind", "traits", "--measure", "block", "--ploidy", "1"},
         "--ploidy applies to --kind multilocus only"},
        {with({"--colour"}), "The following argument was not expected: --colour"},
        {with({"--class-scheme", "quantile"}),
         "--class-scheme: expected width, count or limits, found 'quantile'"},
        {with({"--class-scheme", "limits"}), "--class-scheme limits needs --limits L1,L2,..."},
        {with({"--limits", "1,2"}), "--limits applies to --class-scheme limits only"},
        {with({"--class-scheme", "limits", "--limits", "10,20,15"}),
         "--limits: Class limit 3 (15) must be above the limit before it (20)"},
        {with({"--class-scheme", "limits", "--limits", "10,x"}), "--limits: expected"},
        {with({"--class-scheme", "limits", "--limits", "10", "--classes", "4"}),
         "--classes does not apply to --class-scheme limits"},
        {with({"--class-scheme", "count", "--class-size", "4"}),
         "--class-size does not apply to --class-scheme count"},
        {with({"--class-scheme", "count", "--boundary", "strict"}),
         "--boundary strict applies to --class-scheme width only"},
        {with({"--boundary", "lower"}), "--boundary: expected strict or upper, found 'lower'"},
        {with({"--max-distance", "0"}), "--max-distance: expected a distance above 0"},
        {with({"--max-distance", "120%"}), "found '120%'"},
    };
    for (const UsageCase& c : cases) {
        std::vector<std::string> args = c.args;
        // A data file is added to every case, so a missing DATAFILE is never the error reported in
        // place of the intended one.
        args.push_back("data.txt");
        std::string line;
        // Joins the arguments into one line so a failing case shows its whole command line in the
        // trace.
        for (const std::string& arg : args)
            line += arg + " ";
        SCOPED_TRACE(line);
        const test::CliRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, kExitUsage);
        EXPECT_EQ(run.err.rfind("tolmara-cli: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("tolmara-cli --help"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
}

// A run split over shards or MPI ranks hands the options that change no
// number to its merged run as OutputOptionWords gives them: each of them,
// read back, gives the settings it was given as. An option added to that
// list must be added here, and so to what a split run passes on.
TEST(CommandLine, EveryOptionThatChangesNoNumberReachesTheMergedRun) {
    // Options listed by OptionsNotChangingNumbers that a split run never hands on: help and
    // version, the data file, and the options that define the split itself.
    const std::vector<std::string> neverPassedOn = {"--help", "--version", "DATAFILE", "--shard",
                                                    "--partial"};
    // One command line per option that is passed on. Some options need a companion to be accepted,
    // such as --plot-at, which needs --plot.
    const std::map<std::string, std::vector<std::string>> examples = {
        {"--threads", {"--threads", "3"}},
        {"--quiet", {"--quiet"}},
        {"--report", {"--report", "r.txt"}},
        {"--csv", {"--csv", "-"}},
        {"--json", {"--json", "j.json"}},
        {"--plot", {"--plot", "p.svg"}},
        {"--plot-at", {"--plot", "p.svg", "--plot-at", "mean"}},
        {"--summary", {"--summary", "s.txt"}},
        {"--table", {"--table", "t.csv"}},
        {"--pairs", {"--pairs"}},
        {"--export-native", {"--export-native", "n.txt", "--pairs"}},
    };
    // An option newly returned by OptionsNotChangingNumbers but missing from the examples stops
    // the test at the ASSERT below. Each example is parsed, turned back into words by
    // OutputOptionWords and parsed again, and the two settings must agree.
    for (const std::string& option : OptionsNotChangingNumbers()) {
        SCOPED_TRACE(option);
        if (std::find(neverPassedOn.begin(), neverPassedOn.end(), option) != neverPassedOn.end())
            continue;
        ASSERT_TRUE(examples.count(option)) << "no example of the option";
        const std::vector<std::string>& example = examples.at(option);
        // A build without plotting refuses --plot, so examples that contain it are skipped there.
        if (!BuildHasPlotting() &&
            std::find(example.begin(), example.end(), "--plot") != example.end()) {
            continue;
        }
        std::vector<std::string> args = {"--kind", "multilocus", "--measure", "moran"};
        args.insert(args.end(), example.begin(), example.end());
        args.push_back("d.txt");
        const CliSettings given = Parse(args);
        std::vector<std::string> again = {"--kind", "multilocus", "--measure", "moran"};
        const std::vector<std::string> words = OutputOptionWords(given);
        again.insert(again.end(), words.begin(), words.end());
        again.push_back("d.txt");
        const CliSettings passedOn = Parse(again);
        EXPECT_EQ(DescribeSettings(passedOn), DescribeSettings(given));
        // Threads are also compared on their own, next to the description comparison.
        EXPECT_EQ(passedOn.threads, given.threads);
        // The first word of the example must be among the words passed on. For --plot-at that word
        // is --plot, its companion.
        EXPECT_NE(std::find(words.begin(), words.end(), example.front()), words.end());
    }
}

// Without a data file the command line is a usage error with exit status 2.
TEST(CommandLine, MissingDataFileIsAUsageError) {
    const test::CliRun run = RunTool({"--kind", "traits", "--measure", "block"});
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_NE(run.err.find("DATAFILE is required"), std::string::npos) << run.err;
}

// --help exits with status 0, prints on stdout only and names every option the parser knows, plus
// an Examples section with a multilocus command line.
TEST(CommandLine, HelpDocumentsEveryOptionWithAnExample) {
    const test::CliRun run = RunTool({"--help"});
    EXPECT_EQ(run.exitCode, kExitSuccess);
    std::vector<std::string> expected = OptionNames();
    // The lower bound keeps the loop below from passing vacuously if OptionNames ever returns a
    // short or empty list.
    EXPECT_GE(expected.size(), 24u); // every option the parser knows, the new ones too
    expected.insert(expected.end(), {"Examples:", "tolmara-cli --kind multilocus"});
    for (const std::string& option : expected)
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_EQ(run.err, "");
}

} // namespace
} // namespace tolmara::cli
