#pragma once
// The SNP cases of the benchmark: N samples at L biallelic SNPs (generated
// with isolation by distance over a planar area, 1 % missing calls).
//
// Per case, each in a child process of its own: the Gregorius pair values
// (the popcount counts over all pairs, in ns per pair x SNP per core, from
// the CPU time), the kinship pair values of Loiselle and Ritland on the same
// SNPs (their sums from the planes and every pair's value; their ratio to
// Gregorius's) and the whole run with 999 permutations from the matrix in
// memory, with the peak memory. For the load cases, a bgzipped VCF and a
// BCF are written to a temporary folder, and the load of the VCF is timed
// side by side with `bcftools view FILE > /dev/null` (alternating, repeated,
// medians of the ratios); the whole run of the target case includes the
// load of the BCF.

#include <cstdio>
#include <string>
#include <vector>

namespace tolmara::bench {

struct SnpBenchOptions {
    std::vector<int> samples{500, 2000, 5000};
    std::vector<int> snps{10000, 100000};
    std::vector<std::pair<int, int>> loadCases{{500, 10000}, {2000, 10000}, {2000, 100000}};
    int repeats = 3;
    int threads = 0; // 0 = all cores
    std::string folder = "/tmp";
};

void RunSnpBenchmark(std::FILE* out, const SnpBenchOptions& options);

} // namespace tolmara::bench
