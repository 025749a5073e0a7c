// libFuzzer target for the VCF path: plain-text input read through htslib
// by the VCF reader. Any input must load a consistent SNP data set or give
// one message that names the file.

#include "input/InputError.h"
#include "input/VcfReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The path is built once per process from its pid, so fuzzing processes running side by side do
// not write over each other's file.
const std::string& InputPath() {
    static const std::string path = "/tmp/tolmara-fuzz-" + std::to_string(getpid()) + ".vcf";
    return path;
}

[[noreturn]] void Fail(const std::string& problem) {
    std::fprintf(stderr, "VCF check failed: %s\n", problem.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = InputPath();
    // LoadVcfFile reads from a path, so the input is first written to the file. Each run
    // overwrites it.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        Fail("cannot write " + path);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    using namespace tolmara;
    // Three fixed samples in two populations, A and B, requested as a subset of the file's
    // samples.
    const std::vector<VcfSample> samples = {
        {"t1", "A", 0, 0}, {"t2", "A", 1, 0}, {"t3", "B", 0, 1}};
    VcfReadOptions options;
    options.samplesSubset = true;
    options.maxMissing = 0.9;
    // The parity of the input size chooses pooling, so both settings are reached.
    options.poolPopulations = size % 2 == 1;
    VcfImportSummary summary;
    try {
        const DataSetFields loaded = LoadVcfFile(path, samples, options, summary);
        if (loaded.LocusCount != summary.snpsKept ||
            loaded.LocusNames.size() != static_cast<std::size_t>(loaded.LocusCount))
            Fail("the SNP count and the locus names disagree");
        if (loaded.Snps &&
            (loaded.Snps->genotypes.SampleCount() != static_cast<std::size_t>(loaded.SampleCount) ||
             loaded.Snps->genotypes.SnpCount() != loaded.Snps->loci.size()))
            Fail("the matrix does not match the samples and SNPs");
        // Every record read must land in exactly one of the six outcome counts.
        if (summary.snpsKept + summary.multiallelic + summary.notSnp + summary.noGenotype +
                summary.belowMinMaf + summary.aboveMaxMissing !=
            summary.recordsRead)
            Fail("the summary's counts do not add up to the records read");
    } catch (const InputError& error) {
        const std::string message = error.what();
        // rfind at 0 tests for the path as a prefix. The message must also be longer than the path
        // plus two characters, for example the path, ': ' and at least one more byte.
        if (message.rfind(path, 0) != 0 || message.size() <= path.size() + 2)
            Fail("a message that does not name the file: " + message);
    }
    return 0;
}
