/*
 * Builds the genotype-only terms of the autocorrelation coefficient. The constructor recodes each
 * selected locus into dense allele indexes, marks typed cells and computes each locus mean
 * distance. Build then fills the upper-triangle distance matrix in parallel, followed by its row
 * means and grand mean. Distance and Covariance read those arrays, so Build must succeed before
 * either is called.
 */
#include "analyses/AutocorrelationTerms.h"

#include "base/WorkerPool.h"

#include <algorithm>
#include <cmath>

namespace tolmara {

namespace {

constexpr double kMissingCode = -1;

// Both the missing code -1 and NaN make a copy undefined.
bool Defined(double code) {
    return code != kMissingCode && !std::isnan(code);
}

} // namespace

AutocorrelationTerms::AutocorrelationTerms(const DataSetFields& data,
                                           const std::vector<std::size_t>& loci, bool haploid)
    : n_(static_cast<std::size_t>(data.SampleCount)), loci_(loci.size()), copies_(haploid ? 1 : 2) {
    // codes_ is indexed by (i * loci_ + q) * copies_ + c; typed_ and selfMatches_ are indexed by i
    // * loci_ + q.
    codes_.assign(n_ * loci_ * copies_, 0);
    typed_.assign(n_ * loci_, 0);
    selfMatches_.assign(n_ * loci_, 0);
    locusMean_.assign(loci_, 0.0);
    std::vector<int> typedLoci(n_, 0);
    for (std::size_t q = 0; q < loci_; ++q) {
        const std::size_t l = loci[q];
        const auto copy = [&](std::size_t i, std::size_t c) {
            return c == 0 ? data.Allele1(i, l) : data.Allele2(i, l);
        };
        std::vector<double> alleles;
        for (std::size_t i = 0; i < n_; ++i) {
            for (std::size_t c = 0; c < copies_; ++c) {
                if (Defined(copy(i, c)))
                    alleles.push_back(copy(i, c));
            }
        }
        // Sorting and removing duplicates gives each distinct allele a rank that lower_bound finds
        // later; e.g. codes {12, 7, 12, 3} give {3, 7, 12}, and 12 maps to 2.
        std::sort(alleles.begin(), alleles.end());
        alleles.erase(std::unique(alleles.begin(), alleles.end()), alleles.end());
        // Per allele: sum_i n_ia and sum_i n_ia^2 over the typed individuals.
        std::vector<long long> count(alleles.size(), 0), squares(alleles.size(), 0);
        long long typedCount = 0;
        for (std::size_t i = 0; i < n_; ++i) {
            // An individual is typed only when every copy is defined; haploid runs check the first
            // copy alone.
            bool typed = true;
            for (std::size_t c = 0; c < copies_; ++c)
                typed = typed && Defined(copy(i, c));
            if (!typed)
                continue;
            typed_[i * loci_ + q] = 1;
            ++typedLoci[i];
            ++typedCount;
            std::uint32_t* own = codes_.data() + (i * loci_ + q) * copies_;
            for (std::size_t c = 0; c < copies_; ++c) {
                own[c] = static_cast<std::uint32_t>(
                    std::lower_bound(alleles.begin(), alleles.end(), copy(i, c)) - alleles.begin());
            }
            // Counting equal copy pairs gives sum_a n_ia^2: a diploid heterozygote gets 2, a
            // homozygote 4.
            std::uint32_t self = 0;
            for (std::size_t c = 0; c < copies_; ++c)
                for (std::size_t e = 0; e < copies_; ++e)
                    self += own[c] == own[e] ? 1 : 0;
            selfMatches_[i * loci_ + q] = self;
            for (std::size_t a = 0; a < alleles.size(); ++a) {
                long long copiesOfA = 0;
                for (std::size_t c = 0; c < copies_; ++c)
                    copiesOfA += own[c] == a ? 1 : 0;
                count[a] += copiesOfA;
                squares[a] += copiesOfA * copiesOfA;
            }
        }
        // sum over typed pairs of sum_a (n_ia - n_ja)^2 is, per allele,
        // t sum n_ia^2 - (sum n_ia)^2: whole numbers, so the mean is exact
        // up to its one division.
        if (typedCount >= 2) {
            // Example, haploid codes {0, 0, 1}: count {2, 1}, squares {2, 1}, t = 3 give (6-4) +
            // (3-1) = 4, halved to 2 over 3 pairs, a mean of 2/3. The direct check matches: two
            // differing pairs at distance 1 each.
            long long twiceSum = 0;
            for (std::size_t a = 0; a < alleles.size(); ++a)
                twiceSum += typedCount * squares[a] - count[a] * count[a];
            const double pairs = static_cast<double>(typedCount * (typedCount - 1) / 2);
            locusMean_[q] = (static_cast<double>(twiceSum) / 2) / pairs;
        }
        // Adds the pairs with an untyped side, i.e. all pairs less the typed ones; e.g. n = 5 with
        // 3 typed gives 10 - 3 = 7.
        const long long all = static_cast<long long>(n_ * (n_ - 1) / 2);
        interpolated_ += all - typedCount * (typedCount - 1) / 2;
    }
    for (std::size_t i = 0; i < n_; ++i) {
        if (typedLoci[i] == 0)
            untypedEverywhere_.push_back(i);
    }
}

double AutocorrelationTerms::PairDistance(std::size_t i, std::size_t j) const {
    double sum = 0;
    for (std::size_t q = 0; q < loci_; ++q) {
        if (!typed_[i * loci_ + q] || !typed_[j * loci_ + q]) {
            sum += locusMean_[q];
            continue;
        }
        const std::uint32_t* a = codes_.data() + (i * loci_ + q) * copies_;
        const std::uint32_t* b = codes_.data() + (j * loci_ + q) * copies_;
        std::uint32_t cross = 0;
        for (std::size_t c = 0; c < copies_; ++c)
            for (std::size_t e = 0; e < copies_; ++e)
                cross += a[c] == b[e] ? 1 : 0;
        // 1/2 sum (n_ia - n_ja)^2 expands to (self_i + self_j - 2 cross)/2, where cross counts
        // equal copies between the two. Example: AB against AC gives (2 + 2 - 2)/2 = 1.
        const auto twice = static_cast<double>(selfMatches_[i * loci_ + q] +
                                               selfMatches_[j * loci_ + q] - 2 * cross);
        sum += twice / 2;
    }
    return sum;
}

// Example with n = 4: pair (1, 3) gives 1 * (8 - 1 - 1)/2 + (3 - 1 - 1) = 4, after (0,1), (0,2),
// (0,3) and (1,2).
std::size_t AutocorrelationTerms::TriangleIndex(std::size_t i, std::size_t j) const {
    if (i > j)
        std::swap(i, j);
    // Rows 0..i-1 hold n-1, n-2, ... pairs.
    return i * (2 * n_ - i - 1) / 2 + (j - i - 1);
}

bool AutocorrelationTerms::Build(int threads, const std::atomic<bool>& cancel) {
    distance_.assign(n_ * (n_ - 1) / 2, 0.0);
    // Each index i writes only row i of the triangle. The row means need the whole matrix, hence
    // the second pass, and either pass returns false when cancelled.
    const bool computed = ForEachIndex(n_, threads, cancel, [&](std::size_t i) {
        for (std::size_t j = i + 1; j < n_; ++j)
            distance_[TriangleIndex(i, j)] = PairDistance(i, j);
    });
    if (!computed)
        return false;
    rowMean_.assign(n_, 0.0);
    const bool summed = ForEachIndex(n_, threads, cancel, [&](std::size_t i) {
        double sum = 0;
        // The zero diagonal is included, so each row is divided by n.
        for (std::size_t j = 0; j < n_; ++j)
            sum += Distance(i, j);
        rowMean_[i] = sum / static_cast<double>(n_);
    });
    if (!summed)
        return false;
    double sum = 0;
    for (double mean : rowMean_)
        sum += mean;
    grandMean_ = sum / static_cast<double>(n_);
    // When every distance is 0, C is all zeros and the correlogram reports no variation.
    varies_ = std::any_of(distance_.begin(), distance_.end(), [](double d) { return d != 0; });
    return true;
}

double AutocorrelationTerms::Distance(std::size_t i, std::size_t j) const {
    return i == j ? 0.0 : distance_[TriangleIndex(i, j)];
}

double AutocorrelationTerms::Covariance(std::size_t i, std::size_t j) const {
    return -0.5 * (((Distance(i, j) - rowMean_[i]) - rowMean_[j]) + grandMean_);
}

std::uint64_t AutocorrelationTerms::Bytes() const {
    const std::uint64_t pairs = static_cast<std::uint64_t>(n_) * (n_ - 1) / 2;
    // Counts the distance triangle, codes_, selfMatches_, the one-byte typed_ flags and the n row
    // means.
    return pairs * sizeof(double) + codes_.size() * sizeof(std::uint32_t) +
           selfMatches_.size() * sizeof(std::uint32_t) + typed_.size() + n_ * sizeof(double);
}

} // namespace tolmara
