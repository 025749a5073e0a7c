// tolmara-bench: how fast the permutation engine runs every analysis on
// generated data, against a literal implementation of the analysis loops.
// Run with --help for the options; the default run takes about 10 minutes
// on 2 cores, --quick a few.

#include "BenchCases.h"
#include "BenchData.h"
#include "KernelTiming.h"
#include "LiteralTiming.h"
#include "Report.h"
#include "SettingsStepTiming.h"
#include "SnpBench.h"
#include "base/WorkerPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolmara::bench {
namespace {

// Printed as it is by --help or -h, after which Parse exits with status 0.
constexpr const char* kUsage = R"(Usage: tolmara-bench [options]

Times every analysis on generated data (10 loci, 10 classes, 999
permutations): the engine with 1 thread and with all cores, a literal
implementation of the analysis loops, and the peak memory of each case, and
prints the tables as Markdown.

  --quick                  a run of a few minutes: N up to 5000, fewer
                           permutations timed at large N, short literal samples
  --sizes N,N,...          sample counts (default 500,1000,2000,5000,10000)
  --measures M,M,...       measures (default all) as KIND/MEASURE of
                           tolmara-cli, e.g. multilocus/moran, or MEASURE alone
                           when only one kind has it (moran, nei, tanimoto)
  --great-circle M,M,...   measures also run on longitude/latitude with the
                           great-circle rule (default multilocus/gregorius;
                           none = no such rows)
  --threads T              the "all cores" thread count (default: all cores)
  --literal-cap S          run the literal loop in full when it takes at most
                           S seconds (default 10)
  --literal-sample S       otherwise time about S seconds of its
                           permutations and scale by P (default 1.5)
  --literal-max S          scale by N^2 x P from the previous N instead when
                           the observed pass and one permutation would take
                           more than S seconds (default 6)
  --no-literal             leave the literal loop out
  --no-extras              leave out the P scaling, the Mantel test's and the
                           jackknife's cost and the large whole run

  --no-snps                leave out the SNP cases
  --snps-only              run the SNP cases alone
  --snp-sizes N,N,...      SNP cases: sample counts (default 500,2000,5000)
  --snp-counts L,L,...     SNP cases: SNP counts (default 10000,100000)
  --snp-load N:L,...       SNP load cases, VCF against bcftools (default
                           500:10000,2000:10000,2000:100000; the last one
                           also runs whole from a BCF file)
  --snp-folder DIR         where the SNP load cases write their files (/tmp)

  --kernel                 time the permutation phase alone, --repeats times,
                           for the first of --measures and --sizes, with
                           --permutations P and --threads T; before it
                           the pair values alone on one thread
  --pair-blocks            with --kernel: also the pair-block engine, which
                           takes each class from the permuted positions
  --jackknife              time the jackknife over loci alone (N = 2000,
                           10 loci; Gregorius, Moran, block distance) in
                           units of permutations, and stop
  --directions             time the directional analyses alone (N = 2000,
                           kinship: none, 4 sectors, 4 bearing weights),
                           and stop
  --bootstrap              time the bootstrap of Smouse & Peakall's r (999
                           resamples, N = 2000) beside the permutation
                           pass, and stop
  --settings-step          time the settings step alone (distance range,
                           class limits, pair counts; equal width and equal
                           counts) for --sizes, with 1 thread and --threads,
                           best of --repeats
  --write-genotypes FILE   write the generated genotypes of --samples N
                           individuals as a data file (planar; --geographic
                           for longitude/latitude) and stop
)";

// The parsed command line. measures starts empty and Parse fills it with every measure before
// reading any argument, while greatCircle starts with one measure.
struct Options {
    bool quick = false;
    std::vector<int> sizes{500, 1000, 2000, 5000, 10000};
    std::vector<const Measure*> measures;
    std::vector<const Measure*> greatCircle;
    // 0 means all cores. The value reaches WorkerCount and the measurements as given.
    int threads = 0;
    double literalCap = 10, literalSample = 1.5, literalMax = 6;
    bool literal = true, extras = true;
    bool kernel = false;
    bool pairBlocks = false;
    bool settingsStep = false;
    bool jackknifeOnly = false;
    bool directionsOnly = false;
    bool bootstrapOnly = false;
    int permutations = 0; // 0: by N
    int repeats = 3;
    // When not empty, the run only writes the genotype file and stops.
    std::string writeGenotypes;
    // Sample count for --write-genotypes only.
    int samples = 2000;
    bool geographic = false;
    bool snps = true, snpsOnly = false;
    // SNP settings. Their threads field is overwritten in Run with --threads.
    SnpBenchOptions snp;
};

// Splits on commas and drops empty items, so "a,,b," gives a and b, and "" gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// Accepts whole numbers from 1 to 100000000 with nothing after the digits, so "12x", "" and "0"
// throw an error that names the option.
int WholeNumber(const std::string& text, const char* option) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 1 || value > 100000000) {
        throw std::invalid_argument(std::string(option) +
                                    ": expected a whole number from 1, found '" + text + "'");
    }
    return static_cast<int>(value);
}

// Accepts any number strtod reads that is above 0 with nothing after it. !(value > 0) also rejects
// NaN.
double PositiveNumber(const std::string& text, const char* option) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value > 0)) {
        throw std::invalid_argument(std::string(option) + ": expected a positive number, found '" +
                                    text + "'");
    }
    return value;
}

// "none" gives an empty list. That is allowed for --great-circle, but it leaves --measures empty,
// which makes Parse throw.
std::vector<const Measure*> MeasureList(const std::string& text, const char* option) {
    std::vector<const Measure*> measures;
    if (text == "none")
        return measures;
    for (const std::string& name : SplitList(text)) {
        const Measure* measure = FindMeasure(name);
        if (!measure)
            throw std::invalid_argument(std::string(option) + ": unknown measure '" + name + "'");
        measures.push_back(measure);
    }
    return measures;
}

// Applies options in order, so a later --sizes or --measures replaces an earlier one. Unknown
// options throw.
Options Parse(int argc, char** argv) {
    Options options;
    for (const Measure& measure : AllMeasures())
        options.measures.push_back(&measure);
    options.greatCircle = {FindMeasure("multilocus/gregorius")};
    bool sizesGiven = false;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        // Takes the next argument as this option's value and moves a past it. An option given last
        // with no value throws.
        const auto value = [&]() -> std::string {
            if (a + 1 >= argc)
                throw std::invalid_argument(arg + ": a value is missing");
            return argv[++a];
        };
        if (arg == "--help" || arg == "-h") {
            // Exits as soon as the flag is reached, so arguments after it are never checked.
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--sizes") {
            options.sizes.clear();
            for (const std::string& n : SplitList(value()))
                options.sizes.push_back(WholeNumber(n, "--sizes"));
            sizesGiven = true;
        } else if (arg == "--measures") {
            options.measures = MeasureList(value(), "--measures");
        } else if (arg == "--great-circle") {
            options.greatCircle = MeasureList(value(), "--great-circle");
        } else if (arg == "--threads") {
            options.threads = WholeNumber(value(), "--threads");
        } else if (arg == "--literal-cap") {
            options.literalCap = PositiveNumber(value(), "--literal-cap");
        } else if (arg == "--literal-sample") {
            options.literalSample = PositiveNumber(value(), "--literal-sample");
        } else if (arg == "--literal-max") {
            options.literalMax = PositiveNumber(value(), "--literal-max");
        } else if (arg == "--no-literal") {
            options.literal = false;
        } else if (arg == "--no-extras") {
            options.extras = false;
        } else if (arg == "--settings-step") {
            options.settingsStep = true;
        } else if (arg == "--kernel") {
            options.kernel = true;
        } else if (arg == "--pair-blocks") {
            options.pairBlocks = true;
        } else if (arg == "--jackknife") {
            options.jackknifeOnly = true;
        } else if (arg == "--directions") {
            options.directionsOnly = true;
        } else if (arg == "--bootstrap") {
            options.bootstrapOnly = true;
        } else if (arg == "--permutations") {
            options.permutations = WholeNumber(value(), "--permutations");
        } else if (arg == "--repeats") {
            options.repeats = WholeNumber(value(), "--repeats");
        } else if (arg == "--write-genotypes") {
            options.writeGenotypes = value();
        } else if (arg == "--samples") {
            options.samples = WholeNumber(value(), "--samples");
        } else if (arg == "--no-snps") {
            options.snps = false;
        } else if (arg == "--snps-only") {
            options.snpsOnly = true;
        } else if (arg == "--snp-sizes") {
            options.snp.samples.clear();
            for (const std::string& n : SplitList(value()))
                options.snp.samples.push_back(WholeNumber(n, "--snp-sizes"));
        } else if (arg == "--snp-counts") {
            options.snp.snps.clear();
            for (const std::string& n : SplitList(value()))
                options.snp.snps.push_back(WholeNumber(n, "--snp-counts"));
        } else if (arg == "--snp-load") {
            options.snp.loadCases.clear();
            for (const std::string& item : SplitList(value())) {
                // Splits at the first colon: "2000:100000" gives N 2000 and L 100000. Both sides
                // must be whole numbers from 1.
                const std::size_t colon = item.find(':');
                if (colon == std::string::npos)
                    throw std::invalid_argument("--snp-load: expected N:L, found '" + item + "'");
                options.snp.loadCases.emplace_back(
                    WholeNumber(item.substr(0, colon), "--snp-load"),
                    WholeNumber(item.substr(colon + 1), "--snp-load"));
            }
        } else if (arg == "--snp-folder") {
            options.snp.folder = value();
        } else if (arg == "--geographic") {
            options.geographic = true;
        } else {
            throw std::invalid_argument("unknown option '" + arg + "'; see --help");
        }
    }
    // Applied after the loop, so --quick overrides the literal limits, the great-circle list, the
    // extras and the SNP lists even when they were given explicitly. Only explicit --sizes survive
    // it.
    if (options.quick) {
        if (!sizesGiven)
            options.sizes = {500, 1000, 2000, 5000};
        options.literalCap = 2;
        options.literalSample = 0.3;
        options.literalMax = 1.5;
        options.greatCircle.clear();
        options.extras = false;
        options.snp.samples = {500, 2000};
        options.snp.snps = {10000};
        options.snp.loadCases = {{500, 10000}};
    }
    // Checked after --quick so that an empty measure list fails before any timing starts.
    if (options.measures.empty())
        throw std::invalid_argument("--measures: no measure left");
    return options;
}

// Permutations timed: all of them while a case is short, fewer (the
// permutation phase is then scaled by P) where the full count would make
// the whole benchmark too long.
int PermutationsTimed(const Options& options, int n) {
    if (options.permutations > 0)
        return options.permutations;
    const double pairs = PairsOf(n);
    const double budget = options.quick ? 0.25e9 : 2.5e9; // pairs x permutations per case
    if (pairs * kPermutations <= budget * (options.quick ? 2 : 1))
        return kPermutations;
    return std::max(19, static_cast<int>(budget / pairs));
}

// When the previous size of the same measure has a literal result, its per-pair costs predict the
// observed pass plus one permutation at this size. Above --literal-max the loop is not run and its
// time is scaled from those costs. The N at the start of a chain of extrapolations is kept.
void MeasureLiteralLoop(const Options& options, const CaseShape& shape, const CaseRow* previous,
                        CaseRow& row) {
    const double pairs = PairsOf(shape.samples);
    if (previous && previous->basis != LiteralBasis::None) {
        // E.g. 1e7 pairs at 200 ns observed plus 400 ns per permutation predict 6 s, which is not
        // above the default of 6, so the loop is still measured.
        const double predicted =
            pairs * (previous->literalObservedNsPerPair + previous->literalNsPerPairPermutation) *
            1e-9;
        if (predicted > options.literalMax) {
            row.basis = LiteralBasis::Extrapolated;
            row.literalObservedNsPerPair = previous->literalObservedNsPerPair;
            row.literalNsPerPairPermutation = previous->literalNsPerPairPermutation;
            // The total is pairs x (observed + per-permutation x kPermutations) ns, so the
            // estimate grows with the pair count, that is with about N^2.
            row.literalSeconds =
                pairs *
                (row.literalObservedNsPerPair + row.literalNsPerPairPermutation * kPermutations) *
                1e-9;
            row.extrapolatedFrom =
                previous->extrapolatedFrom ? previous->extrapolatedFrom : previous->samples;
            return;
        }
    }
    row.literal = MeasureLiteral(shape, options.literalCap, options.literalSample);
    // A failed measurement leaves basis None, so the next size measures afresh instead of
    // extrapolating.
    if (!row.literal.ok)
        return;
    const LiteralTiming& t = row.literal.timing;
    row.basis = t.complete ? LiteralBasis::Complete : LiteralBasis::Sampled;
    // These per-pair costs feed the next size's prediction. The total scales the permutations
    // actually run up to kPermutations, e.g. 2 s for 50 permutations gives 39.96 s at 999, plus
    // the observed pass.
    row.literalObservedNsPerPair = t.observedSeconds * 1e9 / pairs;
    row.literalNsPerPairPermutation = t.permutationSeconds * 1e9 / (pairs * t.permutationsRun);
    row.literalSeconds =
        t.observedSeconds + t.permutationSeconds * kPermutations / t.permutationsRun;
}

std::vector<CaseRow> MeasureCases(const Options& options) {
    std::vector<CaseRow> rows;
    const auto runAll = [&](const std::vector<const Measure*>& measures, bool geographic) {
        for (const Measure* measure : measures) {
            // previous indexes the row of this measure's preceding size. It starts at rows.size(),
            // so the first size of each measure has no predecessor.
            std::size_t previous = rows.size();
            for (int n : options.sizes) {
                CaseRow row;
                row.measure = measure;
                row.samples = n;
                row.geographic = geographic;
                CaseShape shape;
                shape.measure = measure;
                shape.samples = n;
                shape.geographic = geographic;
                // Times the engine at 1 thread and at options.threads, with the permutation count
                // PermutationsTimed picks for this N.
                row.engine =
                    MeasureEngine(shape, PermutationsTimed(options, n), {1, options.threads});
                if (options.literal) {
                    MeasureLiteralLoop(options, shape,
                                       previous < rows.size() ? &rows[previous] : nullptr, row);
                }
                std::fprintf(stderr, "%s\n", CaseSummary(row).c_str());
                previous = rows.size();
                rows.push_back(row);
            }
        }
    };
    // The planar rows of every measure come first, then the great-circle rows, and the printing
    // functions receive them in that order.
    runAll(options.measures, false);
    runAll(options.greatCircle, true);
    return rows;
}

// Each special mode runs alone and returns, in the order written below, so when several are given
// the first one wins. --snps-only prints the machine table first. Only the full run prints the
// total time.
int Run(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    if (!options.writeGenotypes.empty()) {
        WriteGenotypeFile(options.writeGenotypes, options.samples, options.geographic, 1);
        return 0;
    }
    if (options.settingsStep) {
        RunSettingsStepTiming(stdout, options.sizes, WorkerCount(options.threads), options.repeats);
        return 0;
    }
    if (options.kernel) {
        CaseShape shape;
        shape.measure = options.measures.front();
        shape.samples = options.sizes.front();
        shape.geographic = options.geographic;
        // The kernel mode defaults to the full permutation count, not to the reduced count
        // PermutationsTimed would choose.
        shape.permutations = options.permutations > 0 ? options.permutations : kPermutations;
        RunKernelTiming(stdout, shape, options.threads, options.repeats, options.pairBlocks);
        return 0;
    }
    // Built before the early modes because both --jackknife and the extras block use these shapes.
    // Each is N 2000, planar, with kPermutations.
    std::vector<CaseShape> jackknifeShapes;
    for (const char* name : {"multilocus/gregorius", "multilocus/moran", "traits/block"})
        jackknifeShapes.push_back({FindMeasure(name), 2000, false, kPermutations, 1});
    const CaseShape directionsShape{FindMeasure("multilocus/loiselle"), 2000, false, kPermutations,
                                    1};
    if (options.directionsOnly) {
        PrintDirectionsCost(stdout, MeasureDirectionsCost(directionsShape), directionsShape);
        return 0;
    }
    // directionsCost, bootstrapCost and jackknifeCosts are filled only by their own modes or by
    // the extras block. Otherwise they stay default and are never printed.
    DirectionsCost directionsCost;
    const CaseShape bootstrapShape{FindMeasure("multilocus/smouse-peakall"), 2000, false,
                                   kPermutations, 1};
    if (options.bootstrapOnly) {
        PrintBootstrapCost(stdout, MeasureBootstrapCost(bootstrapShape, kPermutations),
                           bootstrapShape);
        return 0;
    }
    std::vector<JackknifeCost> jackknifeCosts;
    if (options.jackknifeOnly) {
        for (const CaseShape& shape : jackknifeShapes)
            jackknifeCosts.push_back(MeasureJackknifeCost(shape));
        PrintJackknifeCost(stdout, jackknifeCosts, jackknifeShapes);
        return 0;
    }
    // The total time starts here, after the single-step modes, and includes the SNP cases.
    const auto start = std::chrono::steady_clock::now();
    PrintMachine(stdout);
    std::fflush(stdout);
    SnpBenchOptions snp = options.snp;
    // The SNP cases take --threads as given, where 0 means all cores.
    snp.threads = options.threads;
    if (options.snpsOnly) {
        RunSnpBenchmark(stdout, snp);
        return 0;
    }
    const std::vector<CaseRow> rows = MeasureCases(options);

    PermutationScaling scaling;
    CaseShape scalingShape{FindMeasure("multilocus/moran"), 2000, false, kPermutations, 1};
    MantelCost mantelCost;
    const CaseShape mantelShape{FindMeasure("multilocus/gregorius"), 2000, false, kPermutations, 1};
    BootstrapCost bootstrapCost;
    EngineCase largeRun;
    CaseShape largeShape{FindMeasure("multilocus/moran"), 10000, false, kPermutations, 1};
    if (options.extras) {
        std::fprintf(stderr, "P scaling...\n");
        // Times the P-scaling case at each listed permutation count, 99 to 1999.
        scaling = MeasurePermutationScaling(scalingShape, {99, 249, 499, 999, 1999});
        std::fprintf(stderr, "Mantel test...\n");
        mantelCost = MeasureMantelCost(mantelShape);
        std::fprintf(stderr, "directions...\n");
        directionsCost = MeasureDirectionsCost(directionsShape);
        std::fprintf(stderr, "jackknife...\n");
        for (const CaseShape& shape : jackknifeShapes)
            jackknifeCosts.push_back(MeasureJackknifeCost(shape));
        std::fprintf(stderr, "bootstrap of r...\n");
        bootstrapCost = MeasureBootstrapCost(bootstrapShape, kPermutations);
        std::fprintf(stderr, "whole run at N = %d...\n", largeShape.samples);
        // The large run is timed only at options.threads, not at 1 thread.
        largeRun = MeasureEngine(largeShape, kPermutations, {options.threads});
    }

    // All measuring finishes before any printing, so the tables come out together after the
    // progress lines on stderr.
    PrintCaseTable(stdout, rows);
    PrintPhaseTable(stdout, rows);
    PrintSizeScaling(stdout, rows);
    if (options.extras) {
        PrintPermutationScaling(stdout, scaling, scalingShape);
        PrintMantelCost(stdout, mantelCost, mantelShape);
        PrintDirectionsCost(stdout, directionsCost, directionsShape);
        PrintJackknifeCost(stdout, jackknifeCosts, jackknifeShapes);
        PrintBootstrapCost(stdout, bootstrapCost, bootstrapShape);
        PrintLargeRun(stdout, largeShape, largeRun);
    }
    PrintMemoryLimit(stdout, 24);
    // Runs the SNP cases after the main tables unless --no-snps is given. With --quick they use
    // the shorter lists set in Parse.
    if (options.snps)
        RunSnpBenchmark(stdout, snp);
    std::printf("Benchmark time: %.0f s; load average at the end %s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                LoadAverage().c_str());
    return 0;
}

} // namespace
} // namespace tolmara::bench

int main(int argc, char** argv) {
    try {
        return tolmara::bench::Run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "tolmara-bench: %s\n", failure.what());
        return 2;
    }
}
