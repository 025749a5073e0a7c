/*
 * Benchmarks SNP data: seeded genotypes with spatial structure feed both an in-memory workspace
 * and a bgzipped VCF, so both paths see the same positions and dosages. MeasurePairsAndRun runs
 * one case in a child process: the pair counts, the kinship pair values for two estimators, and a
 * whole permutation run. MeasureLoad times the VCF load in a child against `bcftools view` run
 * through the shell, and for one case it also times a whole run loaded from a BCF. RunSnpBenchmark
 * walks the option lists and prints two Markdown tables, with a "failed" row wherever a
 * measurement reports failure.
 */
#include "SnpBench.h"

#include "ChildProcess.h"
#include "Report.h"

#include "analyses/RunDriver.h"
#include "analyses/SnpKinshipPairs.h"
#include "analyses/SnpPairCounts.h"
#include "base/WorkerPool.h"
#include "input/VcfReader.h"

#include <htslib/bgzf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolmara::bench {

namespace {

// The permutation count of every whole run here, also printed in the first table's heading.
constexpr int kSnpPermutations = 999;
// Positions are drawn from kSeed and genotypes from kSeed + 1, so for a given N the workspace, the
// VCF and the sample sheet all describe the same data.
constexpr std::uint64_t kSeed = 20240611;

// Seconds on the steady clock since its own epoch; only differences between two calls mean
// anything.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User plus system CPU seconds of the whole process, across all threads, with the seconds and
// microsecond parts summed separately.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Samples on a 1000 x 1000 area; each SNP's ALT frequency is a logistic of a
// plane wave over the area, so near samples are more alike.
struct GeneratedSnps {
    // Indexed by sample. Each reads x[i] and y[i] for every i below n, so both vectors need at
    // least n entries.
    std::vector<double> x, y;
    // dosage of sample i at SNP l, -1 missing
    template <class Visit> void Each(int n, int snps, Visit&& visit) const {
        // The generator is reseeded on every call, so every visit with the same n and snps yields
        // the same dosages and missing calls. WriteVcf and SnpWorkspace rely on this to describe
        // the same data.
        std::mt19937_64 random(kSeed + 1);
        std::uniform_real_distribution<double> uniform(0, 1);
        std::normal_distribution<double> normal(0, 1);
        for (int l = 0; l < snps; ++l) {
            // The components of the wave vector have a spread of 0.004 per unit. A component one
            // standard deviation out turns the cosine through about 4 radians across the 1000-unit
            // area, so the frequency changes smoothly and nearby samples get similar values.
            const double kx = normal(random) * 0.004, ky = normal(random) * 0.004;
            // 6.283 is close to 2π, so the phase is spread over about one cycle. base shifts the
            // SNP's mean frequency.
            const double phase = uniform(random) * 6.283, base = normal(random);
            for (int i = 0; i < n; ++i) {
                // The ALT probability is the logistic of base plus 1.5 times the wave. With base 0
                // it ranges from about 0.18 to about 0.82.
                const double p =
                    1 / (1 + std::exp(-(base + 1.5 * std::cos(kx * x[i] + ky * y[i] + phase))));
                // Two independent draws against p give an ALT count of 0, 1 or 2, the binomial
                // dosage of a diploid.
                const int dosage = (uniform(random) < p) + (uniform(random) < p);
                // About 1 % of calls become -1 (missing). The missing-call draw comes after the
                // two dosage draws, so the random stream advances the same way whether or not a
                // call is missing.
                visit(l, i, uniform(random) < 0.01 ? -1 : dosage);
            }
        }
    }
};

// Draws x and then y for each sample, uniform on [0, 1000), from kSeed.
GeneratedSnps Positions(int n) {
    GeneratedSnps data;
    std::mt19937_64 random(kSeed);
    std::uniform_real_distribution<double> uniform(0, 1000);
    for (int i = 0; i < n; ++i) {
        data.x.push_back(uniform(random));
        data.y.push_back(uniform(random));
    }
    return data;
}

// Each visits SNP first, but the matrix is filled with Set(i, l, dosage), sample first. All loci
// get the same name and are all selected.
Workspace SnpWorkspace(int n, int snps) {
    const GeneratedSnps generated = Positions(n);
    auto data = std::make_shared<SnpData>();
    data->genotypes = SnpMatrix(n, snps);
    generated.Each(n, snps, [&](int l, int i, int dosage) { data->genotypes.Set(i, l, dosage); });
    Workspace ws;
    ws.Data.DataKind = SampleDataKind::Multilocus;
    ws.Data.SampleCount = n;
    ws.Data.LocusCount = snps;
    ws.Data.LocusNames.assign(snps, "snp");
    ws.Data.LocusSelected.assign(snps, 1);
    ws.Data.PosX = generated.x;
    ws.Data.PosY = generated.y;
    ws.Data.Snps = std::move(data);
    return ws;
}

// Both whole runs, the one from memory and the one from the BCF, apply these same settings after
// their data are in place.
void Configure(Workspace& ws) {
    ws.Settings.CoordKind = 1;
    ws.Settings.PermutationCount = kSnpPermutations;
    ws.Settings.AlphaPct = 5;
    ws.Settings.ClassCount = 10;
    ws.Settings.ClassSize = 100;
    ws.Options.AnalysisOption = 1;
    ws.Options.Ploidy = 2;
    // Set here because both callers assign the data to the workspace directly.
    ws.Flags.DataLoaded = 1;
}

// Builds the file name from N and L, e.g. n 500, snps 10000 and ".bcf" end in -500x10000.bcf. A
// load case repeated in the list writes to the same files.
std::string VcfPath(const SnpBenchOptions& options, int n, int snps, const char* extension) {
    return options.folder + "/tolmara-bench-snps-" + std::to_string(n) + "x" +
           std::to_string(snps) + extension;
}

// The sample sheet for the VCF: names s1 to sN in the same order as the header columns, with the
// same generated positions. The empty second field is passed as it is.
std::vector<VcfSample> Sheet(int n) {
    const GeneratedSnps generated = Positions(n);
    std::vector<VcfSample> samples;
    for (int i = 0; i < n; ++i)
        samples.push_back({"s" + std::to_string(i + 1), "", generated.x[i], generated.y[i]});
    return samples;
}

void WriteVcf(const std::string& path, int n, int snps) {
    BGZF* file = bgzf_open(path.c_str(), "wz");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    std::string text = "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
                       "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                       "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int i = 0; i < n; ++i)
        text += "\ts" + std::to_string(i + 1);
    // dosages holds one SNP row. Each yields a whole SNP before the next one, so the row is
    // complete by the time l changes.
    std::vector<int> dosages(n);
    // Starts at -1 so that the first visit does not emit a record.
    int current = -1;
    // Appends the record for SNP l at position 100 + 10 * l (SNP 3 is at 130), with REF A and ALT
    // G. Each sample's call comes from dosage + 1, so -1 becomes ./. and 2 becomes 1/1.
    const auto flush = [&](int l) {
        text += "\nchr1\t" + std::to_string(100 + 10 * l) + "\t.\tA\tG\t.\tPASS\t.\tGT";
        static const char* calls[] = {"\t./.", "\t0/0", "\t0/1", "\t1/1"};
        for (int dosage : dosages)
            text += calls[dosage + 1];
        // The text goes to BGZF once it passes 4 MiB (1 << 22 bytes), which bounds the buffer for
        // large N x L.
        if (text.size() > (1 << 22)) {
            if (bgzf_write(file, text.data(), text.size()) < 0)
                throw std::runtime_error("cannot write " + path);
            text.clear();
        }
    };
    // Positions(n) gives the same positions that SnpWorkspace and Sheet use, so the VCF carries
    // the same dosages as the in-memory matrix.
    Positions(n).Each(n, snps, [&](int l, int i, int dosage) {
        if (l != current && current >= 0)
            flush(current);
        current = l;
        dosages[i] = dosage;
    });
    // The last SNP is not followed by a change of l, so it is flushed here.
    flush(current);
    text += "\n";
    // The result of the final write is kept rather than thrown on at once, so the file is closed
    // before any throw.
    const bool written = bgzf_write(file, text.data(), text.size()) >= 0;
    if (bgzf_close(file) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

// Runs a shell command (the paths are the benchmark's own) and returns its
// wall time.
double TimedCommand(const std::string& command) {
    // Times std::system on the steady clock, so the time includes starting the shell. A non-zero
    // exit status throws.
    const double start = Now();
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    return Now() - start;
}

// wall and cpu time the pair counts, and runWall and runCpu the whole run. ok stays false when the
// child failed.
struct PairTiming {
    bool ok = false;
    double wall = 0, cpu = 0, runWall = 0, runCpu = 0, peakMiB = 0;
    double loiselleCpu = 0, ritlandCpu = 0; // kinship pair values on the same SNPs
};

// CPU seconds of the kinship pair values: the sums from the planes and the
// value of every pair.
double KinshipPairValuesCpu(const SnpMatrix& snps, KinshipEstimator estimator, int threads) {
    // Lists every SNP index in order, so the kinship values use all SNPs, just as the pair counts
    // do.
    std::vector<std::size_t> loci(snps.SnpCount());
    for (std::size_t l = 0; l < loci.size(); ++l)
        loci[l] = l;
    std::atomic<bool> cancel{false};
    // The CPU window covers Prepare, the allocation of the values and the pair loop.
    const double cpu = ProcessCpuSeconds();
    SnpKinshipPairs pairs(snps, loci, false, estimator);
    if (!pairs.Prepare(PairOrder::UpperRows, threads, cancel))
        throw std::runtime_error("kinship pair values cancelled");
    const std::size_t n = snps.SampleCount();
    std::vector<double> values(PairCountOf(n));
    // Spreads the row indices i over the threads. Each i writes only the pairs (i, j) with j > i,
    // so early rows carry the most pairs.
    ForEachIndex(n, threads, cancel, [&](std::size_t i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            double numerator = 0, weight = 0;
            const bool any = pairs.PairSums(i, j, numerator, weight);
            // A pair for which PairSums reports nothing gets 0 instead of numerator / weight.
            values[PairIndex(PairOrder::UpperRows, n, i, j)] = any ? numerator / weight : 0;
        }
    });
    return ProcessCpuSeconds() - cpu;
}

PairTiming MeasurePairsAndRun(int n, int snps, int threads) {
    // The child returns six numbers, and their order matches the indices read back below. A throw
    // inside it, such as an unfinished run, comes back as child.ok false with an error text.
    const ChildResult child = RunInChild([&] {
        Workspace ws = SnpWorkspace(n, snps);
        Configure(ws);
        std::atomic<bool> cancel{false};
        SnpPairCounts counts;
        double cpu = ProcessCpuSeconds();
        double start = Now();
        CountSnpPairs(ws.Data.Snps->genotypes, PairOrder::UpperRows, false, threads, cancel,
                      counts);
        const double pairWall = Now() - start, pairCpu = ProcessCpuSeconds() - cpu;
        counts.Release();
        const double loiselleCpu =
            KinshipPairValuesCpu(ws.Data.Snps->genotypes, KinshipEstimator::Loiselle, threads);
        const double ritlandCpu =
            KinshipPairValuesCpu(ws.Data.Snps->genotypes, KinshipEstimator::Ritland, threads);
        RunControl control;
        RunRequest request;
        request.seed = kSeed;
        request.threads = threads;
        cpu = ProcessCpuSeconds();
        start = Now();
        const RunOutcome outcome = RunAnalysis(ws, request, control);
        if (outcome.status != RunStatus::Finished)
            throw std::runtime_error(outcome.message);
        return std::vector<double>{pairWall,    pairCpu,   Now() - start, ProcessCpuSeconds() - cpu,
                                   loiselleCpu, ritlandCpu};
    });
    PairTiming timing;
    // A failed child leaves ok false, and RunSnpBenchmark then prints a failed row.
    if (!child.ok) {
        std::fprintf(stderr, "SNP case N = %d, L = %d: %s\n", n, snps, child.error.c_str());
        return timing;
    }
    timing.ok = true;
    timing.wall = child.numbers[0];
    timing.cpu = child.numbers[1];
    timing.runWall = child.numbers[2];
    timing.runCpu = child.numbers[3];
    timing.peakMiB = child.peakMiB;
    timing.loiselleCpu = child.numbers[4];
    timing.ritlandCpu = child.numbers[5];
    return timing;
}

// Holds the medians of the load time, the bcftools time and their per-repeat ratios. The BCF run
// fields stay 0 unless the whole run was requested and succeeded.
struct LoadTiming {
    double vcfSeconds = 0, bcftoolsSeconds = 0, ratio = 0;
    double bcfRunSeconds = 0, bcfRunPeakMiB = 0;
    bool ok = false;
};

LoadTiming MeasureLoad(const SnpBenchOptions& options, int n, int snps, bool wholeRun) {
    LoadTiming timing;
    const std::string vcf = VcfPath(options, n, snps, ".vcf.gz");
    const std::string bcf = VcfPath(options, n, snps, ".bcf");
    WriteVcf(vcf, n, snps);
    // The BCF is converted from the VCF by bcftools. Only a failure of this conversion matters
    // here; its time is discarded.
    TimedCommand("bcftools view -Ob -o '" + bcf + "' '" + vcf + "'");
    const std::vector<VcfSample> sheet = Sheet(n);
    std::vector<double> ours, theirs, ratios;
    // Each repeat times the program's own load in a child, then bcftools on the same file,
    // alternating the two. The ratio is formed per repeat before its median is taken, e.g.
    // 2.0/1.0, 3.0/1.2 and 2.4/1.0 give ratios 2.0, 2.5 and 2.4, with median 2.4.
    for (int r = 0; r < options.repeats; ++r) {
        const ChildResult child = RunInChild([&] {
            VcfImportSummary summary;
            const double start = Now();
            const DataSetFields data = LoadVcfFile(vcf, sheet, {}, summary);
            return std::vector<double>{Now() - start};
        });
        if (!child.ok) {
            std::fprintf(stderr, "VCF load N = %d, L = %d: %s\n", n, snps, child.error.c_str());
            return timing;
        }
        const double tool = TimedCommand("bcftools view '" + vcf + "' > /dev/null");
        ours.push_back(child.numbers[0]);
        theirs.push_back(tool);
        ratios.push_back(child.numbers[0] / tool);
    }
    timing.vcfSeconds = Median(ours);
    timing.bcftoolsSeconds = Median(theirs);
    timing.ratio = Median(ratios);
    if (wholeRun) {
        const ChildResult child = RunInChild([&] {
            // The clock starts before the BCF load, so the whole-run time includes loading. The
            // load uses the same sample sheet as the VCF timings.
            const double start = Now();
            VcfImportSummary summary;
            Workspace ws;
            ws.Data = LoadVcfFile(bcf, sheet, {}, summary);
            Configure(ws);
            RunControl control;
            RunRequest request;
            request.seed = kSeed;
            request.threads = options.threads;
            const RunOutcome outcome = RunAnalysis(ws, request, control);
            if (outcome.status != RunStatus::Finished)
                throw std::runtime_error(outcome.message);
            return std::vector<double>{Now() - start};
        });
        // A failed whole run leaves its fields at 0, but the load medians still stand and ok is
        // still set.
        if (child.ok) {
            timing.bcfRunSeconds = child.numbers[0];
            timing.bcfRunPeakMiB = child.peakMiB;
        }
    }
    // Both files are removed once the case is measured.
    std::filesystem::remove(vcf);
    std::filesystem::remove(bcf);
    timing.ok = true;
    return timing;
}

} // namespace

void RunSnpBenchmark(std::FILE* out, const SnpBenchOptions& options) {
    // The resolved count appears only in the heading. The measurements receive options.threads as
    // given.
    const int threads = WorkerCount(options.threads);
    std::fprintf(out, "\n### SNP data: Gregorius, %d permutations, %d thread(s)\n\n",
                 kSnpPermutations, threads);
    std::fprintf(out, "| N | SNPs | pair values s | ns per pair x SNP per core | whole run s "
                      "(from memory) | peak MiB | Loiselle ns (x Gregorius) | Ritland ns (x "
                      "Gregorius) |\n|---|---|---|---|---|---|---|---|\n");
    for (int snps : options.snps) {
        for (int n : options.samples) {
            std::fprintf(stderr, "SNPs: N = %d, L = %d...\n", n, snps);
            const PairTiming t = MeasurePairsAndRun(n, snps, options.threads);
            if (!t.ok) {
                std::fprintf(out, "| %d | %d | failed | | | | | |\n", n, snps);
                continue;
            }
            // Counts pairs times SNPs: N 500 and 10000 SNPs give 124750 pairs and 1.2475e9 pair x
            // SNPs. n - 1.0 makes the product a double, so a large N cannot overflow int. CPU
            // seconds times perPair give ns per pair x SNP summed over cores.
            const double pairSnps = (n * (n - 1.0) / 2) * snps;
            const double perPair = 1e9 / pairSnps;
            // Each kinship column shows ns per pair x SNP and, in brackets, its CPU time divided
            // by the pair counts' CPU time.
            std::fprintf(
                out, "| %d | %d | %.2f | %.4f | %.2f | %.0f | %.4f (%.2f) | %.4f (%.2f) |\n", n,
                snps, t.wall, t.cpu * perPair, t.runWall, t.peakMiB, t.loiselleCpu * perPair,
                t.loiselleCpu / t.cpu, t.ritlandCpu * perPair, t.ritlandCpu / t.cpu);
            std::fflush(out);
        }
    }
    std::fprintf(out,
                 "\n### SNP data: loading a bgzipped VCF against `bcftools view` "
                 "(medians of %d, alternating)\n\n",
                 options.repeats);
    std::fprintf(out, "| N | SNPs | load s | bcftools view s | ratio | whole run incl. BCF load s "
                      "| its peak MiB |\n|---|---|---|---|---|---|---|\n");
    for (const auto& [n, snps] : options.loadCases) {
        std::fprintf(stderr, "SNP load: N = %d, L = %d...\n", n, snps);
        // Only the case N 2000, L 100000 also runs whole from the BCF. Other pairs given with
        // --snp-load never do.
        const bool wholeRun = n == 2000 && snps == 100000;
        const LoadTiming t = MeasureLoad(options, n, snps, wholeRun);
        if (!t.ok) {
            std::fprintf(out, "| %d | %d | failed | | | | |\n", n, snps);
            continue;
        }
        if (wholeRun) {
            std::fprintf(out, "| %d | %d | %.2f | %.2f | %.2f | %.2f | %.0f |\n", n, snps,
                         t.vcfSeconds, t.bcftoolsSeconds, t.ratio, t.bcfRunSeconds,
                         t.bcfRunPeakMiB);
        } else {
            std::fprintf(out, "| %d | %d | %.2f | %.2f | %.2f | | |\n", n, snps, t.vcfSeconds,
                         t.bcftoolsSeconds, t.ratio);
        }
        std::fflush(out);
    }
}

} // namespace tolmara::bench
