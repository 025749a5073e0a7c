#pragma once
// Multilocus genotypes recoded once per run for the pair rules that only ask
// whether two allele codes are equal: the Gregorius distance and the alleles
// in common. Per individual and selected locus it keeps the two alleles as
// small whole numbers (equal codes get equal numbers) and whether the locus
// is typed (neither allele missing), so that a pair costs a few integer
// comparisons per locus instead of the allele-by-allele share differences.
//
// Both rules come down to the number of alleles two genotypes share at a
// locus, s = 0, 1 or 2 (the size of the common part of the two allele
// pairs): the per-locus Gregorius distance is 1 - s/2, and the alleles in
// common weigh s (diploid) or whether any is shared (haploid). Every partial
// sum is a multiple of one half, exact in a double, so the results are bit
// for bit those of the straightforward rules in GenotypeMeasures.h.

#include "workspace/Workspace.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolmara {

class GenotypeCodes {
  public:
    GenotypeCodes(const DataSetFields& data, const std::vector<std::size_t>& loci);

    // False when an allele code is not a number: such a code is unequal to
    // itself, the counting above no longer holds, and the straightforward
    // rules must be used.
    bool Exact() const { return exact_; }

    // Alleles shared over the loci typed in both individuals, and how many
    // such loci there are.
    void SharedOverTypedLoci(std::size_t i, std::size_t j, int& shared, int& typedLoci) const;
    // Gregorius distance as GenotypeDistance gives it.
    double Distance(std::size_t i, std::size_t j, int& typedLoci) const;
    // Weight of the alleles in common over all selected loci, missing codes
    // compared like any other: per locus s (diploid) or s > 0 (haploid).
    int SharedWeight(std::size_t i, std::size_t j, bool haploid) const;
    // The same locus by locus, for leaving loci out: per locus the alleles
    // shared times whether both are typed, and whether both are typed.
    void SharedOverTypedPerLocus(std::size_t i, std::size_t j, double* shared, double* typed) const;
    // Per locus the weight of SharedWeight.
    void SharedWeightPerLocus(std::size_t i, std::size_t j, bool haploid, double* weight) const;

  private:
    // One individual's block: the first alleles of its loci, then the
    // second alleles, then the typed flags (1 or 0).
    const std::uint32_t* Block(std::size_t i) const { return codes_.data() + i * 3 * loci_; }

    std::size_t loci_ = 0;
    bool exact_ = true;
    std::vector<std::uint32_t> codes_;
};

} // namespace tolmara
