#pragma once
// Genotypes of biallelic SNPs in a compact form of their own, next to the
// Workspace's per-allele multilocus arrays, which would need gigabytes at
// genomic sizes. A genotype is three bits: called, carries at least one ALT
// allele, carries two ALT alleles (a haploid call counts as two copies of its
// allele, as a haploid genotype written twice in a multilocus file). Each
// sample's row holds, for every group of 64 SNPs, the three 64-bit words of
// these planes side by side, so a pair of samples is compared word by word
// with popcounts over one contiguous stream; rows are padded to whole cache
// lines and padding bits are 0 (not called).
//
// The SNPs' chromosome, position and id are kept apart in SnpLocus, so the
// matrix stays small and the kernels see only bits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolmara {

inline constexpr int kMissingDosage = -1;

class SnpMatrix {
  public:
    // Words of one group of 64 SNPs: called, has ALT, two ALT.
    static constexpr std::size_t kPlanes = 3;
    static constexpr std::size_t kCalled = 0;
    static constexpr std::size_t kHasAlt = 1;
    static constexpr std::size_t kTwoAlt = 2;

    SnpMatrix() = default;
    SnpMatrix(std::size_t samples, std::size_t snps);

    std::size_t SampleCount() const { return samples_; }
    std::size_t SnpCount() const { return snps_; }
    // Groups of 64 SNPs in a row, padding included.
    std::size_t GroupsPerRow() const { return groupsPerRow_; }
    // Words of one row: GroupsPerRow() * kPlanes.
    std::size_t WordsPerRow() const { return groupsPerRow_ * kPlanes; }

    const std::uint64_t* Row(std::size_t sample) const {
        return words_.data() + sample * WordsPerRow();
    }
    std::uint64_t* Row(std::size_t sample) { return words_.data() + sample * WordsPerRow(); }

    // ALT dosage 0, 1, 2 or kMissingDosage.
    void Set(std::size_t sample, std::size_t snp, int dosage);
    int Dosage(std::size_t sample, std::size_t snp) const;

    // A matrix of the given SNPs only, in the given order.
    SnpMatrix SelectSnps(const std::vector<std::size_t>& snps) const;

    // Bytes of a matrix of this size.
    static std::uint64_t BytesFor(std::uint64_t samples, std::uint64_t snps);

  private:
    std::size_t samples_ = 0;
    std::size_t snps_ = 0;
    std::size_t groupsPerRow_ = 0;
    std::vector<std::uint64_t> words_;
};

// Where a SNP sits; the id is "." when the file gives none.
struct SnpLocus {
    std::string chromosome;
    std::int64_t position = 0; // 1-based, as in the file
    std::string id;
};

// The SNP data of a loaded data set: one row per sample in the data set's
// sample order, one column per kept SNP in file order.
struct SnpData {
    SnpMatrix genotypes;
    std::vector<SnpLocus> loci;
};

// The name a SNP goes by in lists and messages: its id, or chromosome:position.
std::string SnpName(const SnpLocus& locus);

} // namespace tolmara
