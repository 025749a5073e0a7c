/*
 * Computes class statistics with plain loops, so that the engines' results can be checked against
 * them. ReferenceAnalysis picks an Analysis by data kind, holding a per-pair term function, a
 * class-value formula and the reference value. RunPass visits each pair once in the analysis's
 * pair order, sorts its distance into the classes and adds its terms. The observed pass uses the
 * real positions. Each permutation p runs the same pass on positions shuffled by
 * PermutationOfRun(seed, p + 1, n), with the data values staying with their samples.
 */
#include "ReferenceLoops.h"

#include "permutation/ShufflePositions.h"
#include "spatial/DistanceClasses.h"
#include "spatial/SpatialDistance.h"

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tolmara::testing {

namespace {

// The two terms are summed separately, for analyses whose class value is a ratio of two sums.
struct PairTerms {
    double first = 0;
    double second = 0;
    bool counted = true; // false: the pair has no value (Gregorius without typed loci)
};
using PairFunction = std::function<PairTerms(int, int)>;

// Per class: the sums of first and second, the number of pairs, and the number of pairs that have
// a value.
struct Pass {
    std::vector<double> first, second, pairs, counted;
};

// One pass over the pairs on the given positions.
Pass RunPass(const Workspace& ws, const std::vector<double>& x, const std::vector<double>& y,
             bool lowerRows, const PairFunction& pairTerms) {
    const ClassLimits limits = BuildClassLimits(int(ws.Settings.ClassCount), ws.Settings.ClassSize);
    const int k = int(ws.Settings.ClassCount);
    const int n = ws.Data.SampleCount;
    Pass pass{std::vector<double>(k), std::vector<double>(k), std::vector<double>(k),
              std::vector<double>(k)};
    // A class takes a distance only strictly between its limits, so a distance equal to a limit,
    // or beyond every class, adds nothing. A pair without a value still counts in pairs but not in
    // counted or the sums.
    const auto visit = [&](int i, int j) {
        const double d = SpatialDistance(ws.Settings.CoordKind, {x[i], y[i]}, {x[j], y[j]});
        const PairTerms terms = pairTerms(i, j);
        for (int c = 0; c < k; ++c) {
            if (limits.ClassLower[c] < d && d < limits.ClassUpper[c]) {
                pass.pairs[c] += 1;
                if (!terms.counted)
                    continue;
                pass.counted[c] += 1;
                pass.first[c] += terms.first;
                pass.second[c] += terms.second;
            }
        }
    };
    // The order of addition decides the sums' last bits. For n = 3, lower rows visit (1,0), (2,0),
    // (2,1), and upper rows visit (0,1), (0,2), (1,2).
    if (lowerRows) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                visit(i, j);
    } else {
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                visit(i, j);
    }
    return pass;
}

// The share of sample i's two alleles at locus l that equal a: 0, 0.5 or 1. For example, alleles 3
// and 5 with a = 3 give 0.5.
double Share(const DataSetFields& d, int i, int l, double a) {
    return 0.5 * (d.Allele1(i, l) == a) + 0.5 * (d.Allele2(i, l) == a);
}

struct Analysis {
    bool lowerRows = false;
    PairFunction pairTerms;
    // class value from a pass (observed or permuted)
    std::function<double(const Pass&, int, bool)> classValue;
    double reference = 0;
};

// Option 1 skips a locus where any of the four alleles is -1. Otherwise it adds half the summed
// share differences over the distinct allele values, and it averages over the usable loci. For
// example, i = (1,1) and j = (1,2) give |1 - 0.5| + |0 - 0.5| = 1, halved to 0.5.
Analysis GenotypeAnalysis(const Workspace& ws) {
    const DataSetFields& d = ws.Data;
    const int n = d.SampleCount, loci = d.LocusCount;
    const double option = ws.Options.AnalysisOption;
    Analysis analysis;
    if (option == 1) {
        analysis.pairTerms = [&d, loci](int i, int j) {
            int usable = 0;
            double sum = 0;
            for (int l = 0; l < loci; ++l) {
                if (d.LocusSelected[l] != 1)
                    continue;
                const double v[4] = {d.Allele1(i, l), d.Allele2(i, l), d.Allele1(j, l),
                                     d.Allele2(j, l)};
                if (v[0] == -1 || v[1] == -1 || v[2] == -1 || v[3] == -1)
                    continue;
                ++usable;
                double delta = 0;
                for (int a = 0; a < 4; ++a) {
                    // Only the first occurrence of a value is counted, so a repeated allele adds
                    // its share difference once.
                    bool earlier = false;
                    for (int b = 0; b < a; ++b)
                        earlier |= v[b] == v[a];
                    if (!earlier)
                        delta += std::fabs(Share(d, i, l, v[a]) - Share(d, j, l, v[a]));
                }
                sum += 0.5 * delta;
            }
            // A pair with no usable locus has no value: it counts in pairs but not in the mean.
            return usable ? PairTerms{sum / usable, 0, true} : PairTerms{0, 0, false};
        };
        analysis.classValue = [](const Pass& p, int k, bool) {
            return p.counted[k] > 0 ? p.first[k] / p.counted[k] : 0;
        };
        double sum = 0, count = 0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const PairTerms t = analysis.pairTerms(i, j);
                if (t.counted)
                    sum += t.first, count += 1;
            }
        analysis.reference = sum / count;
        return analysis;
    }
    // Moran (2) and Geary (3).
    const int maxCode = int(ws.Options.MaxAllelesPerLocus);
    // Counts allele codes per locus by rounded code, then turns them into frequencies over the 2n
    // alleles. The shared pointer keeps the table alive inside the lambdas after this function
    // returns.
    auto table = std::make_shared<Table<double>>(loci, maxCode + 1, 0.0);
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < loci; ++l) {
            (*table)(l, int(std::round(d.Allele1(i, l)))) += 1;
            (*table)(l, int(std::round(d.Allele2(i, l)))) += 1;
        }
    for (int l = 0; l < loci; ++l)
        for (int a = 1; a <= maxCode; ++a)
            if ((*table)(l, a) > 0)
                (*table)(l, a) = (*table)(l, a) / (2.0 * n);
    const double minFreq = ws.Options.MinAlleleFreq;
    const auto admitted = [&d, table, minFreq](int l, int a) {
        return d.LocusSelected[l] == 1 && (*table)(l, a) >= minFreq;
    };
    // z is the sum of squared deviations of every sample's shares from the frequencies, over the
    // admitted alleles. It scales both the Moran and the Geary class values.
    double z = 0;
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < loci; ++l)
            for (int a = 1; a <= maxCode; ++a)
                if (admitted(l, a)) {
                    const double dev = Share(d, i, l, a) - (*table)(l, a);
                    z += dev * dev;
                }
    const bool moran = option == 2;
    analysis.pairTerms = [&d, table, admitted, loci, maxCode, moran](int i, int j) {
        double term = 0;
        for (int l = 0; l < loci; ++l)
            for (int a = 1; a <= maxCode; ++a) {
                if (!admitted(l, a))
                    continue;
                const double p = (*table)(l, a);
                if (moran) {
                    term += (Share(d, i, l, a) - p) * (Share(d, j, l, a) - p);
                } else {
                    const double diff = Share(d, i, l, a) - Share(d, j, l, a);
                    term += diff * diff;
                }
            }
        return PairTerms{term, 0, true};
    };
    const double nn = n;
    // Moran gives first·n/(z·pairs). Geary gives first·(n-1)/(2·z·pairs), written in two groupings
    // that are equal algebraically but round differently, one for observed passes and one for
    // permuted passes.
    analysis.classValue = [z, nn, moran](const Pass& p, int k, bool permuted) {
        if (!(p.pairs[k] > 0))
            return 0.0;
        if (moran)
            return (p.first[k] * nn) / (z * p.pairs[k]);
        if (permuted)
            return ((nn - 1) / (p.pairs[k] * 2)) * (p.first[k] / z);
        return (p.first[k] * (nn - 1)) / (z * p.pairs[k] * 2);
    };
    // For example, n = 40 gives a Moran reference of -1/39.
    analysis.reference = moran ? -1 / (nn - 1) : 1;
    return analysis;
}

// Per locus, a pair scores 2 when both samples have the same genotype and 1 when they share any
// allele. Haploid data caps the score at 1. For example, (1,2) against (2,3) scores 1. The class
// value divides by pairs times selected loci.
Analysis AllelesInCommon(const Workspace& ws) {
    const DataSetFields& d = ws.Data;
    const int n = d.SampleCount, loci = d.LocusCount;
    const bool haploid = ws.Options.Ploidy == 1;
    double selected = 0;
    for (int l = 0; l < loci; ++l)
        selected += d.LocusSelected[l] == 1;
    Analysis analysis;
    // Weights are added locus by locus into the class sum, as the analysis
    // describes; the pass adds the pair's total, which is exact for whole numbers.
    analysis.pairTerms = [&d, loci, haploid](int i, int j) {
        double weights = 0;
        for (int l = 0; l < loci; ++l) {
            if (d.LocusSelected[l] != 1)
                continue;
            const double a1 = d.Allele1(i, l), a2 = d.Allele2(i, l), b1 = d.Allele1(j, l),
                         b2 = d.Allele2(j, l);
            int c = 0;
            if (a1 == b1 || a1 == b2)
                c = 1;
            if (a2 == b1 || a2 == b2)
                c = 1;
            if (a1 == a2 && b1 == b2 && a1 == b1)
                c = 2;
            if (a1 != a2 && b1 != b2 && ((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1)))
                c = 2;
            weights += (haploid && c == 2) ? 1 : c;
        }
        return PairTerms{weights, 0, true};
    };
    analysis.classValue = [selected](const Pass& p, int k, bool) {
        return p.pairs[k] > 0 ? p.first[k] / (p.pairs[k] * selected) : 0;
    };
    double sum = 0, pairs = 0;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            sum += analysis.pairTerms(i, j).first, pairs += 1;
    analysis.reference = sum / (pairs * selected);
    return analysis;
}

// Option 1 sums half the L1 distance between the frequency vectors per selected locus and divides
// by the number of loci. Option 2 gives -log(Jxy/√(Jx·Jy)), which is 0 for identical frequencies
// and throws when Jxy is 0.
Analysis FrequencyAnalysis(const Workspace& ws) {
    const DataSetFields& d = ws.Data;
    const int n = d.SampleCount, loci = d.LocusCount;
    const double option = ws.Options.AnalysisOption;
    double selected = 0;
    for (int l = 0; l < loci; ++l)
        selected += d.LocusSelected[l] == 1;
    const auto freq = [&d](int i, int l, int a) { return d.AlleleFreq(i, l, a); };
    Analysis analysis;
    if (option == 1 || option == 2) {
        analysis.pairTerms = [=, &d](int i, int j) {
            if (option == 1) {
                double sum = 0;
                for (int l = 0; l < loci; ++l) {
                    if (d.LocusSelected[l] != 1)
                        continue;
                    double g = 0;
                    for (int a = 0; a < d.AlleleCount[l]; ++a)
                        g += std::fabs(freq(i, l, a) - freq(j, l, a)) * 0.5;
                    sum += g;
                }
                return PairTerms{sum / selected, 0, true};
            }
            double jxy = 0, jx = 0, jy = 0;
            for (int l = 0; l < loci; ++l) {
                if (d.LocusSelected[l] != 1)
                    continue;
                for (int a = 0; a < d.AlleleCount[l]; ++a) {
                    const double x = freq(i, l, a), y = freq(j, l, a);
                    jxy += x * y, jx += x * x, jy += y * y;
                }
            }
            if (jxy == 0)
                throw std::runtime_error("Nei undefined");
            const double product = jx * jy;
            return PairTerms{-std::log(jxy / std::sqrt(product)), 0, true};
        };
        analysis.classValue = [](const Pass& p, int k, bool) {
            return p.pairs[k] > 0 ? p.first[k] / p.pairs[k] : 0;
        };
        double sum = 0;
        for (int i = 0; i + 1 < n; ++i)
            for (int j = i + 1; j < n; ++j)
                sum += analysis.pairTerms(i, j).first;
        // The reference is the mean over all n(n-1)/2 pairs.
        analysis.reference = sum / (n * (n - 1) / 2.0);
        return analysis;
    }
    // Fst
    const auto within = [=, &d](int i) {
        double h = 0;
        for (int l = 0; l < loci; ++l) {
            if (d.LocusSelected[l] != 1)
                continue;
            double s = 0;
            for (int a = 0; a < d.AlleleCount[l]; ++a)
                s += freq(i, l, a) * freq(i, l, a);
            h += 1 - s;
        }
        return h;
    };
    const auto between = [=, &d](int i, int j) {
        double h = 0;
        for (int l = 0; l < loci; ++l) {
            if (d.LocusSelected[l] != 1)
                continue;
            double s = 0;
            for (int a = 0; a < d.AlleleCount[l]; ++a)
                s += freq(i, l, a) * freq(j, l, a);
            h += 1 - s;
        }
        return h;
    };
    analysis.pairTerms = [=](int i, int j) {
        return PairTerms{(within(i) + within(j)) / 2, between(i, j), true};
    };
    analysis.classValue = [](const Pass& p, int k, bool) {
        return (p.pairs[k] > 0 && p.second[k] != 0) ? 1 - p.first[k] / p.second[k] : 0;
    };
    double hw = 0;
    for (int i = 0; i < n; ++i)
        hw += within(i) / selected;
    hw = hw / n;
    double hb = 0, pairs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            hb += between(i, j) / selected, pairs += 1;
    hb = hb / pairs;
    analysis.reference = 1 - hw / hb;
    return analysis;
}

// The pair term is the mean absolute difference over the selected traits, with LocusSelected
// indexed by trait.
Analysis TraitAnalysis(const Workspace& ws) {
    const DataSetFields& d = ws.Data;
    const int n = d.SampleCount, traits = d.TraitCount;
    double selected = 0;
    for (int t = 0; t < traits; ++t)
        selected += d.LocusSelected[t] == 1;
    Analysis analysis;
    analysis.pairTerms = [&d, traits, selected](int i, int j) {
        double sum = 0;
        for (int t = 0; t < traits; ++t)
            if (d.LocusSelected[t] == 1)
                sum += std::fabs(d.TraitValues(i, t) - d.TraitValues(j, t));
        return PairTerms{sum / selected, 0, true};
    };
    analysis.classValue = [](const Pass& p, int k, bool) {
        return p.pairs[k] > 0 ? p.first[k] / p.pairs[k] : 0;
    };
    double sum = 0;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            sum += analysis.pairTerms(i, j).first;
    analysis.reference = sum / (n * (n - 1) / 2.0);
    return analysis;
}

// A band counts as present where the value is 1, and pairs go in lower-row order. Tanimoto gives 1
// - both/any, or 0 when neither sample has a band. Option 1 gives 1 - both/selected.
Analysis BandAnalysis(const Workspace& ws) {
    const DataSetFields& d = ws.Data;
    const int n = d.SampleCount, bands = d.TraitCount;
    const bool tanimoto = ws.Options.AnalysisOption == 2;
    Analysis analysis;
    analysis.lowerRows = true;
    analysis.pairTerms = [&d, bands, tanimoto](int i, int j) {
        int selected = 0, both = 0, any = 0;
        for (int b = 0; b < bands; ++b) {
            if (d.LocusSelected[b] != 1)
                continue;
            ++selected;
            const bool x = d.TraitValues(i, b) == 1, y = d.TraitValues(j, b) == 1;
            both += x && y;
            any += x || y;
        }
        if (!tanimoto)
            return PairTerms{1 - double(both) / double(selected), 0, true};
        return PairTerms{any == 0 ? 0 : 1 - double(both) / double(any), 0, true};
    };
    analysis.classValue = [](const Pass& p, int k, bool) {
        return p.pairs[k] > 0 ? p.first[k] / p.pairs[k] : 0;
    };
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            sum += analysis.pairTerms(i, j).first;
    analysis.reference = tanimoto ? sum / (n * (n - 1) / 2.0) : 0;
    return analysis;
}

} // namespace

ReferenceResult ReferenceAnalysis(const Workspace& ws, std::uint64_t seed) {
    Analysis analysis;
    switch (ws.Data.DataKind) {
    case SampleDataKind::Multilocus:
        // For multilocus data, option 5 chooses the allele-sharing analysis, and every other
        // option goes to the genotype analysis.
        analysis = ws.Options.AnalysisOption == 5 ? AllelesInCommon(ws) : GenotypeAnalysis(ws);
        break;
    case SampleDataKind::Allel:
        analysis = FrequencyAnalysis(ws);
        break;
    case SampleDataKind::Kontinuierlich:
        analysis = TraitAnalysis(ws);
        break;
    case SampleDataKind::RAPD:
        analysis = BandAnalysis(ws);
        break;
    case SampleDataKind::None:
        throw std::logic_error("no data");
    }
    const int k = int(ws.Settings.ClassCount);
    const int n = ws.Data.SampleCount;
    ReferenceResult result;
    const Pass observed =
        RunPass(ws, ws.Data.PosX, ws.Data.PosY, analysis.lowerRows, analysis.pairTerms);
    // pairCounts includes pairs without a value, so it is the number of pairs per class, not the
    // number counted.
    result.pairCounts = observed.pairs;
    for (int c = 0; c < k; ++c)
        result.observed.push_back(analysis.classValue(observed, c, false));
    result.reference = analysis.reference;
    // With NoPermutation set, permStats has zero rows.
    const int permutations = ws.Settings.NoPermutation == 1 ? 0 : int(ws.Settings.PermutationCount);
    result.permStats = Table<double>(permutations, k, 0.0);
    for (int p = 0; p < permutations; ++p) {
        // Sample i takes the position of sample order[i] while keeping its own data, so only the
        // spatial arrangement is permuted.
        const std::vector<std::uint32_t> order = PermutationOfRun(seed, p + 1, n);
        std::vector<double> permX(n), permY(n);
        for (int i = 0; i < n; ++i)
            permX[i] = ws.Data.PosX[order[i]], permY[i] = ws.Data.PosY[order[i]];
        const Pass pass = RunPass(ws, permX, permY, analysis.lowerRows, analysis.pairTerms);
        for (int c = 0; c < k; ++c)
            result.permStats(p, c) = analysis.classValue(pass, c, true);
    }
    return result;
}

} // namespace tolmara::testing
