#include "analyses/PairBootstrap.h"

#include "base/WorkerPool.h"
#include "permutation/ConfidenceLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tolmara {

namespace {

// Keeps the bootstrap's streams apart from the permutations' of the same
// seed.
constexpr std::uint64_t kBootstrapSeedSalt = 0x626f6f7473747261ULL;

// The stream of one resample: xoshiro256** (Blackman & Vigna), seeded by
// SplitMix64 from the run's seed and the resample's number. A resample
// draws as many numbers as the analysed pairs, so the generator's speed is
// most of the bootstrap's cost.
class ResampleStream {
  public:
    ResampleStream(std::uint64_t seed, std::uint64_t resample) {
        std::uint64_t z = seed ^ (resample * 0x9e3779b97f4a7c15ULL);
        for (std::uint64_t& word : state_)
            word = SplitMix(z);
    }

    // Uniform in 0..bound-1, 1 <= bound < 2^32 (Lemire's multiply-and-
    // reject on 32-bit halves of the generator's output, exact).
    std::uint32_t Below(std::uint32_t bound) {
        std::uint64_t product = static_cast<std::uint64_t>(NextHalf()) * bound;
        auto low = static_cast<std::uint32_t>(product);
        if (low < bound) {
            const std::uint32_t threshold = (0 - bound) % bound;
            while (low < threshold) {
                product = static_cast<std::uint64_t>(NextHalf()) * bound;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return static_cast<std::uint32_t>(product >> 32);
    }

  private:
    static std::uint64_t SplitMix(std::uint64_t& z) {
        z += 0x9e3779b97f4a7c15ULL;
        std::uint64_t x = z;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t Next() {
        const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = Rotl(state_[3], 45);
        return result;
    }

    std::uint32_t NextHalf() {
        if (halfKept_) {
            halfKept_ = false;
            return static_cast<std::uint32_t>(kept_ >> 32);
        }
        kept_ = Next();
        halfKept_ = true;
        return static_cast<std::uint32_t>(kept_);
    }

    std::uint64_t state_[4];
    std::uint64_t kept_ = 0;
    bool halfKept_ = false;
};

struct PairTerms {
    double first = 0;
    double second = 0;
};

// The pairs of every class (1..K) on the observed positions, in pair order.
std::vector<std::vector<PairTerms>> PairsOfClasses(const PositionPairClasses& classes,
                                                   const PairValues& values, int classCount) {
    std::vector<std::vector<PairTerms>> pairs(static_cast<std::size_t>(classCount) + 1);
    const std::size_t n = classes.PositionCount();
    std::size_t p = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [jBegin, jEnd] = PairRowPartners(values.order, n, i);
        for (std::size_t j = jBegin; j < jEnd; ++j, ++p) {
            const int k = classes.ClassOf(i, j);
            if (k > 0 && k <= classCount)
                pairs[static_cast<std::size_t>(k)].push_back(
                    {values.first[p], values.HasSecond() ? values.second[p] : 0});
        }
    }
    return pairs;
}

} // namespace

double DistinctResamples(double pairs) {
    // C(2m - 1, m) = prod_{i=1..m} (m - 1 + i) / i, exact while it stays
    // below 2^53.
    constexpr double kExactLimit = 9007199254740992.0;
    double count = 1;
    for (double i = 1; i <= pairs; ++i) {
        count = count * (pairs - 1 + i) / i;
        if (count > kExactLimit)
            return std::numeric_limits<double>::infinity();
    }
    return std::round(count);
}

bool BootstrapClassRatios(const PairMeasure& measure, const PositionPairClasses& classes,
                          const PairValues& values, int classCount,
                          const PairBootstrapSettings& settings, const std::atomic<bool>& cancel,
                          AutocorrelationResults& out) {
    const std::size_t classSlots = static_cast<std::size_t>(classCount);
    const std::size_t resamples = static_cast<std::size_t>(settings.resamples);
    const std::vector<std::vector<PairTerms>> pairs = PairsOfClasses(classes, values, classCount);
    for (const std::vector<PairTerms>& drawn : pairs) {
        if (drawn.size() > std::numeric_limits<std::uint32_t>::max())
            throw AnalysisRefusal("The bootstrap draws from at most 4294967295 pairs per class; "
                                  "use more classes.");
    }
    constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
    Table<double> statistics(resamples, classSlots, kNoValue);
    const std::uint64_t seed = settings.runSeed ^ kBootstrapSeedSalt;
    const bool done = ForEachIndex(resamples, settings.threads, cancel, [&](std::size_t b) {
        ResampleStream stream(seed, static_cast<std::uint64_t>(b) + 1);
        std::vector<std::uint16_t> times;
        for (std::size_t k = 0; k < classSlots; ++k) {
            const std::vector<PairTerms>& drawn = pairs[k + 1];
            if (drawn.empty())
                continue;
            // How often each pair is drawn, then one pass in pair order:
            // the counts fit the cache where the pairs do not, so the draws
            // cost no trip to memory each. A count that would overflow adds
            // its pair at once.
            // The pass adds into four partial sums, taken in a fixed order,
            // so that the additions need not wait for each other.
            const std::size_t size = drawn.size();
            const auto bound = static_cast<std::uint32_t>(size);
            times.assign(size, 0);
            double first[4] = {0, 0, 0, 0}, second[4] = {0, 0, 0, 0};
            for (std::size_t m = 0; m < size; ++m) {
                const std::size_t p = stream.Below(bound);
                if (times[p] == std::numeric_limits<std::uint16_t>::max()) {
                    first[0] += drawn[p].first;
                    second[0] += drawn[p].second;
                    continue;
                }
                ++times[p];
            }
            for (std::size_t p = 0; p < size; ++p) {
                const double count = times[p];
                first[p % 4] += count * drawn[p].first;
                second[p % 4] += count * drawn[p].second;
            }
            const double firstSum = (first[0] + first[1]) + (first[2] + first[3]);
            const double secondSum = (second[0] + second[1]) + (second[2] + second[3]);
            const ClassStatistic statistic =
                measure.Statistic(static_cast<double>(size), firstSum, secondSum, true);
            if (statistic.defined)
                statistics(b, k) = statistic.value;
        }
    });
    if (!done)
        return false;

    out.Bootstraps = settings.resamples;
    out.BootLower.assign(classSlots, std::nullopt);
    out.BootUpper.assign(classSlots, std::nullopt);
    out.BootUsed.assign(classSlots, 0);
    out.DistinctResamples.assign(classSlots, 0);
    for (std::size_t k = 0; k < classSlots; ++k) {
        out.DistinctResamples[k] = DistinctResamples(static_cast<double>(pairs[k + 1].size()));
        std::vector<double> defined;
        for (std::size_t b = 0; b < resamples; ++b) {
            if (!std::isnan(statistics(b, k)))
                defined.push_back(statistics(b, k));
        }
        out.BootUsed[k] = static_cast<int>(defined.size());
        if (defined.empty())
            continue;
        Table<double> column(defined.size(), 1);
        column.cells = std::move(defined);
        std::vector<double> lower, upper;
        ComputeConfidenceLimits(column, settings.alphaPct, lower, upper);
        out.BootLower[k] = lower[0];
        out.BootUpper[k] = upper[0];
    }
    return true;
}

} // namespace tolmara
