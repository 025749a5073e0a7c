/*
 * Recodes each selected locus once, then answers every pair query from the codes. Each
 * individual's block holds 3·loci_ entries, and the constructor fills entries l, loci_+l and
 * 2·loci_+l for locus l. Every pair method reads both blocks and counts shared alleles with
 * SharedAt. A missing allele gets a code like any other value; it is kept out only through the
 * typed flag, and only by the methods that read that flag.
 */
#include "analyses/GenotypeCodes.h"

#include "analyses/GenotypeMeasures.h"

#include <cmath>
#include <map>

namespace tolmara {

GenotypeCodes::GenotypeCodes(const DataSetFields& data, const std::vector<std::size_t>& loci)
    : loci_(loci.size()) {
    const std::size_t n = static_cast<std::size_t>(data.SampleCount);
    // One block per individual: 10 individuals over 4 loci take 120 entries.
    codes_.assign(n * 3 * loci_, 0);
    for (std::size_t l = 0; l < loci_; ++l) {
        // Numbered through an ordered map, whose key equality is that of ==
        // for numbers (0 and -0 are one code), as in the straightforward rules.
        std::map<double, std::uint32_t> numbers;
        // emplace leaves an existing key untouched and returns its code, so at each locus the
        // first distinct value gets 0, the next 1 and so on; the numbering restarts at every
        // locus.
        const auto number = [&](double allele) {
            if (std::isnan(allele))
                exact_ = false;
            return numbers.emplace(allele, static_cast<std::uint32_t>(numbers.size()))
                .first->second;
        };
        for (std::size_t i = 0; i < n; ++i) {
            const double first = data.Allele1(i, loci[l]);
            const double second = data.Allele2(i, loci[l]);
            std::uint32_t* block = codes_.data() + i * 3 * loci_;
            block[l] = number(first);
            block[loci_ + l] = number(second);
            // The flag is 1 only when neither allele equals kMissingAllele.
            block[2 * loci_ + l] = first != kMissingAllele && second != kMissingAllele ? 1 : 0;
        }
    }
}

namespace {

// Alleles two genotypes share at one locus: 2 when the pairs match (in
// either order), else 1 when any allele matches, else 0.
inline std::uint32_t SharedAt(std::uint32_t a1, std::uint32_t a2, std::uint32_t b1,
                              std::uint32_t b2) {
    // Worked example: for a = (1,2) and b = (2,1), e12 and e21 are 1, giving 1 + 1 = 2; for a =
    // (1,1) and b = (1,3), only e11 and e21 are 1, giving 0 + 1 = 1.
    const std::uint32_t e11 = a1 == b1, e12 = a1 == b2, e21 = a2 == b1, e22 = a2 == b2;
    return ((e11 & e22) | (e12 & e21)) + (e11 | e12 | e21 | e22);
}

} // namespace

void GenotypeCodes::SharedOverTypedLoci(std::size_t i, std::size_t j, int& shared,
                                        int& typedLoci) const {
    const std::uint32_t* a = Block(i);
    const std::uint32_t* b = Block(j);
    std::uint32_t sharedSum = 0, typedSum = 0;
    for (std::size_t l = 0; l < loci_; ++l) {
        // Multiplying by the typed flag adds nothing for a locus that is not typed in both.
        const std::uint32_t typed = a[2 * loci_ + l] & b[2 * loci_ + l];
        sharedSum += SharedAt(a[l], a[loci_ + l], b[l], b[loci_ + l]) * typed;
        typedSum += typed;
    }
    shared = static_cast<int>(sharedSum);
    typedLoci = static_cast<int>(typedSum);
}

double GenotypeCodes::Distance(std::size_t i, std::size_t j, int& typedLoci) const {
    int shared = 0;
    SharedOverTypedLoci(i, j, shared, typedLoci);
    // Returns 0 with typedLoci at 0, which is what GenotypeDistance gives when no locus is usable.
    if (typedLoci == 0)
        return 0;
    // The sum of 1 - s/2 over the typed loci, a multiple of one half and so
    // exactly what adding the loci one by one gives.
    const double sum = static_cast<double>(2 * typedLoci - shared) * 0.5;
    // Worked example: 3 typed loci with 4 shared alleles give (6 - 4)·0.5 = 1, and 1/3 ≈ 0.333.
    return sum / typedLoci;
}

int GenotypeCodes::SharedWeight(std::size_t i, std::size_t j, bool haploid) const {
    const std::uint32_t* a = Block(i);
    const std::uint32_t* b = Block(j);
    std::uint32_t weight = 0;
    for (std::size_t l = 0; l < loci_; ++l) {
        const std::uint32_t shared = SharedAt(a[l], a[loci_ + l], b[l], b[loci_ + l]);
        // Haploid adds 1 for each locus that shares any allele; diploid adds s, which is 0, 1 or
        // 2.
        weight += haploid ? (shared > 0) : shared;
    }
    return static_cast<int>(weight);
}

void GenotypeCodes::SharedOverTypedPerLocus(std::size_t i, std::size_t j, double* shared,
                                            double* typed) const {
    const std::uint32_t* a = Block(i);
    const std::uint32_t* b = Block(j);
    for (std::size_t l = 0; l < loci_; ++l) {
        const std::uint32_t both = a[2 * loci_ + l] & b[2 * loci_ + l];
        // shared and typed must each hold loci_ entries, one per selected locus in the order given
        // to the constructor.
        shared[l] = static_cast<double>(SharedAt(a[l], a[loci_ + l], b[l], b[loci_ + l]) * both);
        typed[l] = static_cast<double>(both);
    }
}

void GenotypeCodes::SharedWeightPerLocus(std::size_t i, std::size_t j, bool haploid,
                                         double* weight) const {
    const std::uint32_t* a = Block(i);
    const std::uint32_t* b = Block(j);
    for (std::size_t l = 0; l < loci_; ++l) {
        const std::uint32_t shared = SharedAt(a[l], a[loci_ + l], b[l], b[loci_ + l]);
        weight[l] = static_cast<double>(haploid ? (shared > 0) : shared);
    }
}

} // namespace tolmara
