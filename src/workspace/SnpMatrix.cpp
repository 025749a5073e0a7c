/*
 * Stores SNP dosages as bits, in three planes per group of 64 SNPs. The code writes and reads
 * single dosages, copies a chosen subset of SNPs, and computes a matrix's size before building it.
 * Set and Dosage both address a group as Row(sample) + (snp / 64) * kPlanes and use bit snp % 64
 * within each plane word.
 */
#include "workspace/SnpMatrix.h"

#include <stdexcept>

namespace tolmara {

namespace {

// Rows start on cache lines: 8 words per line, and 3 planes per group, so
// whole lines need groups in multiples of 8.
constexpr std::size_t kGroupsPerLine = 8;

// 100 SNPs give 2 groups, rounded up to 8; 0 SNPs give 0 groups.
std::size_t PaddedGroups(std::size_t snps) {
    const std::size_t groups = (snps + 63) / 64;
    return (groups + kGroupsPerLine - 1) / kGroupsPerLine * kGroupsPerLine;
}

} // namespace

SnpMatrix::SnpMatrix(std::size_t samples, std::size_t snps)
    : samples_(samples), snps_(snps), groupsPerRow_(PaddedGroups(snps)),
      words_(samples * groupsPerRow_ * kPlanes, 0) {}

void SnpMatrix::Set(std::size_t sample, std::size_t snp, int dosage) {
    std::uint64_t* group = Row(sample) + (snp / 64) * kPlanes;
    const std::uint64_t bit = std::uint64_t{1} << (snp % 64);
    // All three bits are cleared first, so that overwriting a dosage, or setting it missing,
    // leaves no stale bits.
    for (std::size_t plane = 0; plane < kPlanes; ++plane)
        group[plane] &= ~bit;
    if (dosage == kMissingDosage)
        return;
    // An out-of-range dosage throws after the bits were cleared, which leaves that SNP reading as
    // missing.
    if (dosage < 0 || dosage > 2)
        throw std::invalid_argument("SNP dosage outside 0..2");
    group[kCalled] |= bit;
    if (dosage >= 1)
        group[kHasAlt] |= bit;
    if (dosage == 2)
        group[kTwoAlt] |= bit;
}

int SnpMatrix::Dosage(std::size_t sample, std::size_t snp) const {
    const std::uint64_t* group = Row(sample) + (snp / 64) * kPlanes;
    const unsigned shift = snp % 64;
    if (((group[kCalled] >> shift) & 1) == 0)
        return kMissingDosage;
    // The dosage is the sum of the has-ALT and two-ALT bits: 0, 1 or 2.
    return static_cast<int>(((group[kHasAlt] >> shift) & 1) + ((group[kTwoAlt] >> shift) & 1));
}

SnpMatrix SnpMatrix::SelectSnps(const std::vector<std::size_t>& snps) const {
    SnpMatrix selected(samples_, snps.size());
    for (std::size_t i = 0; i < samples_; ++i) {
        for (std::size_t k = 0; k < snps.size(); ++k)
            selected.Set(i, k, Dosage(i, snps[k]));
    }
    return selected;
}

std::uint64_t SnpMatrix::BytesFor(std::uint64_t samples, std::uint64_t snps) {
    return samples * PaddedGroups(static_cast<std::size_t>(snps)) * kPlanes * sizeof(std::uint64_t);
}

std::string SnpName(const SnpLocus& locus) {
    if (!locus.id.empty() && locus.id != ".")
        return locus.id;
    return locus.chromosome + ":" + std::to_string(locus.position);
}

} // namespace tolmara
