/*
 * Computes a spatial statistic per distance class on the observed positions, then again for each
 * permutation of the positions, for every data kind and analysis option. LiteralAnalysis::For
 * picks one LoopBase subclass. RunLiteralAnalysis calls Observed once, which builds the per-pair
 * tables, frequencies or sums the subclass keeps, and then calls Permuted per permutation, which
 * reuses them, so Observed must run first. LoopBase supplies the pair order, spatial distance,
 * class membership and Pass sums, and TableDistogram stores one value per pair and averages it per
 * class. Class limits are open, so a pair can fall into several classes or none.
 */
#include "LiteralLoops.h"

#include "permutation/ShufflePositions.h"
#include "spatial/DistanceClasses.h"
#include "spatial/SpatialDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tolmara::literal {

namespace {

// What one pass gathers per class. `counted` leaves out the pairs that have
// no value (Gregorius on genotypes without a locus typed in both).
struct Pass {
    // first and second are per-class sums whose meaning each analysis sets: the numerator of a
    // mean, or the two sums of a ratio.
    std::vector<double> pairCount, counted, first, second;
    explicit Pass(int classes)
        : pairCount(classes), counted(classes), first(classes), second(classes) {}
};

// A pair without a value, as kept in a pair table.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The pieces every analysis loop shares: pair order, spatial distance with
// the full rule, every class tested.
class LoopBase : public LiteralAnalysis {
  public:
    // Keeps references to the workspace and its data, which must outlive the analysis. lowerRows
    // chooses pairs with i > j instead of i < j. The class limits are built from ClassCount and
    // ClassSize.
    LoopBase(const Workspace& ws, bool lowerRows)
        : ws_(ws), data_(ws.Data), n_(ws.Data.SampleCount), classes_(int(ws.Settings.ClassCount)),
          lowerRows_(lowerRows) {
        const ClassLimits limits = BuildClassLimits(classes_, ws.Settings.ClassSize);
        lower_ = limits.ClassLower;
        upper_ = limits.ClassUpper;
    }

    int ClassCount() const override { return classes_; }

  protected:
    // Visits each unordered pair once. lowerRows gives (1,0),(2,0),(2,1)..., otherwise the order
    // is (0,1),(0,2),(1,2).... A table filled at (i,j) is read back at the same (i,j) only when
    // both passes use the same order, which both do through this method.
    template <class OnPair>
    void VisitPairs(const std::vector<double>& x, const std::vector<double>& y,
                    OnPair onPair) const {
        const double coordKind = ws_.Settings.CoordKind;
        const auto visit = [&](int i, int j) {
            onPair(i, j, SpatialDistance(coordKind, {x[i], y[i]}, {x[j], y[j]}));
        };
        if (lowerRows_) {
            for (int i = 0; i < n_; ++i)
                for (int j = 0; j < i; ++j)
                    visit(i, j);
        } else {
            for (int i = 0; i + 1 < n_; ++i)
                for (int j = i + 1; j < n_; ++j)
                    visit(i, j);
        }
    }

    // Both bounds are strict, so a distance equal to a limit is in no class that has that limit.
    // Overlapping limits put the pair in every class holding it.
    template <class OnClass> void ForEachClassHolding(double d, OnClass onClass) const {
        for (int k = 0; k < classes_; ++k) {
            if (lower_[k] < d && d < upper_[k])
                onClass(k);
        }
    }

    // The pairs per class on the observed positions, counted in a pass of their own.
    std::vector<double> RecountPairs() const {
        // Counts every pair on the observed positions, regardless of whether it has a value.
        std::vector<double> counts(classes_, 0.0);
        VisitPairs(data_.PosX, data_.PosY, [&](int, int, double d) {
            ForEachClassHolding(d, [&](int k) { counts[k] += 1; });
        });
        return counts;
    }

    // Adds a pair at distance d with value g (kNoValue: none) to its classes.
    void AddPair(Pass& pass, double d, double g) const {
        // Every pair counts in pairCount, but only a pair with a value adds to counted and first,
        // so class means ignore valueless pairs.
        ForEachClassHolding(d, [&](int k) {
            pass.pairCount[k] += 1;
            if (std::isnan(g))
                return;
            pass.counted[k] += 1;
            pass.first[k] += g;
        });
    }

    // One pass summing a value read from a pair table.
    Pass TablePass(const std::vector<double>& x, const std::vector<double>& y,
                   const Table<double>& table) const {
        Pass pass(classes_);
        // On permuted positions only d changes: table(i,j) still holds the value observed for
        // individuals i and j, so values stay with the individuals while distances are reshuffled.
        VisitPairs(x, y, [&](int i, int j, double d) { AddPair(pass, d, table(i, j)); });
        return pass;
    }

    // The mean of the pair values over the pairs that have one.
    double MeanOfTable(const Table<double>& table) const {
        // Averages over the pairs that have a value. The observed positions only fix the visiting
        // order here.
        double sum = 0, pairs = 0;
        VisitPairs(data_.PosX, data_.PosY, [&](int i, int j, double) {
            if (std::isnan(table(i, j)))
                return;
            sum += table(i, j);
            pairs += 1;
        });
        return sum / pairs;
    }

    // A class with no counted pair gets 0.
    void ClassMeans(const Pass& pass, double* values) const {
        for (int k = 0; k < classes_; ++k)
            values[k] = pass.counted[k] > 0 ? pass.first[k] / pass.counted[k] : 0;
    }

    // Returns the indices marked exactly 1 in LocusSelected. For trait and band data those are the
    // selected traits or bands.
    std::vector<std::size_t> Selected() const {
        std::vector<std::size_t> selected;
        for (std::size_t l = 0; l < data_.LocusSelected.size(); ++l) {
            if (data_.LocusSelected[l] == 1)
                selected.push_back(l);
        }
        return selected;
    }

    const Workspace& ws_;
    const DataSetFields& data_;
    int n_;
    int classes_;
    bool lowerRows_;
    std::vector<double> lower_, upper_;
};

// A mean pair distance per class whose distance is computed once per pair
// in the observed pass and read from the table afterwards.
class TableDistogram : public LoopBase {
  public:
    TableDistogram(const Workspace& ws, bool lowerRows, bool recounts)
        : LoopBase(ws, lowerRows), recounts_(recounts) {}

    // Fills table_ in the same pair order Permuted reads it, so each permutation reuses the n by n
    // table instead of calling PairValue again. With recounts, pairCounts comes from RecountPairs;
    // otherwise it comes from this pass.
    void Observed(std::vector<double>& values, std::vector<double>& pairCounts,
                  double& reference) override {
        if (recounts_)
            pairCounts = RecountPairs();
        table_ = Table<double>(n_, n_, 0.0);
        Pass pass(classes_);
        VisitPairs(data_.PosX, data_.PosY, [&](int i, int j, double d) {
            table_(i, j) = PairValue(i, j);
            AddPair(pass, d, table_(i, j));
        });
        if (!recounts_)
            pairCounts = pass.pairCount;
        values.assign(classes_, 0.0);
        ClassMeans(pass, values.data());
        // The reference is the mean of the table over pairs that have a value, or 0 when the
        // subclass has no reference.
        reference = HasReference() ? MeanOfTable(table_) : 0;
    }

    void Permuted(const std::vector<double>& x, const std::vector<double>& y,
                  double* values) override {
        ClassMeans(TablePass(x, y, table_), values);
    }

  protected:
    // kNoValue for a pair that has none.
    virtual double PairValue(int i, int j) const = 0;
    virtual bool HasReference() const { return true; }

  private:
    bool recounts_;
    Table<double> table_;
};

// Share of allele a in individual i at locus l: 0, 1/2 or 1.
double Share(const DataSetFields& d, int i, std::size_t l, double a) {
    // Example: alleles 3 and 5 give 0.5 for a = 3, and alleles 3 and 3 give 1.
    return 0.5 * (d.Allele1(i, l) == a) + 0.5 * (d.Allele2(i, l) == a);
}

// Gregorius distance of two genotypes: half the sum of the absolute share
// differences over the alleles either holds, averaged over the selected
// loci typed in both; no value without such a locus.
class GenotypeGregorius final : public TableDistogram {
  public:
    explicit GenotypeGregorius(const Workspace& ws)
        : TableDistogram(ws, false, true), loci_(Selected()) {}

  private:
    // A locus with -1 among its four alleles is skipped. Each distinct allele is used once,
    // through the earlier check. Example: i is 1/1 and j is 1/2; allele 1 gives |1 - 0.5| and
    // allele 2 gives |0 - 0.5|, so delta is 1 and the locus adds 0.5.
    double PairValue(int i, int j) const override {
        int usable = 0;
        double sum = 0;
        for (std::size_t l : loci_) {
            const double v[4] = {data_.Allele1(i, l), data_.Allele2(i, l), data_.Allele1(j, l),
                                 data_.Allele2(j, l)};
            if (v[0] == -1 || v[1] == -1 || v[2] == -1 || v[3] == -1)
                continue;
            ++usable;
            double delta = 0;
            for (int a = 0; a < 4; ++a) {
                bool earlier = false;
                for (int b = 0; b < a; ++b)
                    earlier |= v[b] == v[a];
                if (!earlier)
                    delta += std::fabs(Share(data_, i, l, v[a]) - Share(data_, j, l, v[a]));
            }
            sum += 0.5 * delta;
        }
        return usable ? sum / usable : kNoValue;
    }
    std::vector<std::size_t> loci_;
};

// Kinship coefficients (Loiselle, Ritland): reference frequencies from the
// sample's shares, then each pair's ratio of sums over the polymorphic
// selected loci typed in both individuals; no value without such a locus.
class Kinship final : public TableDistogram {
  public:
    // For each selected locus the constructor gathers the distinct typed codes, sorted, and sets
    // p[a] to the mean share over individuals with a typed copy. The Loiselle form keeps a locus
    // when d = 1 - sum p^2 exceeds 1e-15 and weights it by d. The other form needs two codes and
    // weights by codes - 1. Example: p 0.5 and 0.5 give d 0.5; with 10 typed copies, bias is
    // 0.5/9.
    Kinship(const Workspace& ws, bool loiselle)
        : TableDistogram(ws, false, true), loiselle_(loiselle), haploid_(ws.Options.Ploidy == 1) {
        for (std::size_t l : Selected()) {
            Locus locus;
            locus.index = l;
            for (int i = 0; i < n_; ++i)
                for (double c : Copies(i, l))
                    if (std::find(locus.codes.begin(), locus.codes.end(), c) == locus.codes.end())
                        locus.codes.push_back(c);
            std::sort(locus.codes.begin(), locus.codes.end());
            locus.p.assign(locus.codes.size(), 0.0);
            double typedIndividuals = 0, copies = 0;
            for (int i = 0; i < n_; ++i) {
                if (Copies(i, l).empty())
                    continue;
                typedIndividuals += 1;
                copies += static_cast<double>(Copies(i, l).size());
                for (std::size_t a = 0; a < locus.codes.size(); ++a)
                    locus.p[a] += ShareOf(i, l, locus.codes[a]);
            }
            double squares = 0;
            for (double& p : locus.p) {
                p = p / typedIndividuals;
                squares += p * p;
            }
            const double d = 1 - squares;
            if (loiselle_ ? !(d > 1e-15) : locus.codes.size() < 2)
                continue;
            locus.weight = loiselle_ ? d : static_cast<double>(locus.codes.size()) - 1;
            locus.bias = loiselle_ ? d / (copies - 1) : 0;
            loci_.push_back(locus);
        }
    }

  private:
    struct Locus {
        std::size_t index = 0;
        std::vector<double> codes, p;
        double weight = 0, bias = 0;
    };

    // A copy is untyped when it is -1 or NaN. A haploid reading takes only the first allele, so
    // the result holds 0, 1 or 2 codes.
    std::vector<double> Copies(int i, std::size_t l) const {
        std::vector<double> copies;
        const double a1 = data_.Allele1(i, l), a2 = data_.Allele2(i, l);
        if (a1 != -1 && !std::isnan(a1))
            copies.push_back(a1);
        if (!haploid_ && a2 != -1 && !std::isnan(a2))
            copies.push_back(a2);
        return copies;
    }

    // The fraction of i's typed copies equal to code. Both callers skip individuals without a
    // typed copy first, so the division never has 0 copies.
    double ShareOf(int i, std::size_t l, double code) const {
        const std::vector<double> copies = Copies(i, l);
        double count = 0;
        for (double c : copies)
            count += c == code;
        return count / static_cast<double>(copies.size());
    }

    // Sums over the kept loci typed in both individuals. The Loiselle form adds the product of
    // deviations plus the locus bias. The other form adds sum si*sj/p minus 1. The total is
    // divided by the summed weights of the loci used.
    double PairValue(int i, int j) const override {
        double numerator = 0, weight = 0;
        bool any = false;
        for (const Locus& locus : loci_) {
            if (Copies(i, locus.index).empty() || Copies(j, locus.index).empty())
                continue;
            any = true;
            double sum = 0;
            for (std::size_t a = 0; a < locus.codes.size(); ++a) {
                const double si = ShareOf(i, locus.index, locus.codes[a]);
                const double sj = ShareOf(j, locus.index, locus.codes[a]);
                sum += loiselle_ ? (si - locus.p[a]) * (sj - locus.p[a]) : si * sj / locus.p[a];
            }
            numerator += loiselle_ ? sum + locus.bias : sum - 1;
            weight += locus.weight;
        }
        return any ? numerator / weight : kNoValue;
    }

    bool loiselle_, haploid_;
    std::vector<Locus> loci_;
};

// Pairs here are rows of AlleleFreq. Without nei, each selected locus adds half the summed
// absolute frequency differences, and the result is their mean: (0.5, 0.5) against (1, 0) gives
// 0.5. With nei, the result is -log(Jxy / sqrt(Jx Jy)) with the sums pooled over the selected
// loci. A pair with Jxy equal to 0 throws runtime_error, which ends the whole analysis.
class FrequencyDistance final : public TableDistogram {
  public:
    FrequencyDistance(const Workspace& ws, bool nei)
        : TableDistogram(ws, false, false), loci_(Selected()), nei_(nei) {}

  private:
    double PairValue(int i, int j) const override {
        const FrequencyTable& f = data_.AlleleFreq;
        if (!nei_) {
            double sum = 0;
            for (std::size_t l : loci_) {
                double g = 0;
                for (int a = 0; a < data_.AlleleCount[l]; ++a)
                    g += std::fabs(f(i, l, a) - f(j, l, a)) * 0.5;
                sum += g;
            }
            return sum / static_cast<double>(loci_.size());
        }
        double jxy = 0, jx = 0, jy = 0;
        for (std::size_t l : loci_) {
            for (int a = 0; a < data_.AlleleCount[l]; ++a) {
                const double x = f(i, l, a), y = f(j, l, a);
                jxy += x * y;
                jx += x * x;
                jy += y * y;
            }
        }
        if (jxy == 0)
            throw std::runtime_error("Nei's distance is undefined for a pair");
        const double product = jx * jy;
        return -std::log(jxy / std::sqrt(product));
    }
    std::vector<std::size_t> loci_;
    bool nei_;
};

// The mean absolute difference over the selected traits: (1, 4) against (2, 2) gives (1 + 2) / 2 =
// 1.5.
class BlockDistance final : public TableDistogram {
  public:
    explicit BlockDistance(const Workspace& ws)
        : TableDistogram(ws, false, false), traits_(Selected()) {}

  private:
    double PairValue(int i, int j) const override {
        double sum = 0;
        for (std::size_t t : traits_)
            sum += std::fabs(data_.TraitValues(i, t) - data_.TraitValues(j, t));
        return sum / static_cast<double>(traits_.size());
    }
    std::vector<std::size_t> traits_;
};

// A band is present only where the value is exactly 1. Example with 4 bands, i 1100 and j 1010:
// one shared and three in either, giving 1 - 1/4 = 0.75, or 1 - 1/3 with tanimoto. With tanimoto,
// two individuals without any band get 0.
class BandDistance final : public TableDistogram {
  public:
    BandDistance(const Workspace& ws, bool tanimoto)
        : TableDistogram(ws, true, true), bands_(Selected()), tanimoto_(tanimoto) {}

  private:
    double PairValue(int i, int j) const override {
        int both = 0, any = 0;
        for (std::size_t b : bands_) {
            const bool x = data_.TraitValues(i, b) == 1, y = data_.TraitValues(j, b) == 1;
            both += x && y;
            any += x || y;
        }
        if (!tanimoto_)
            return 1 - static_cast<double>(both) / static_cast<double>(bands_.size());
        return any == 0 ? 0 : 1 - static_cast<double>(both) / static_cast<double>(any);
    }
    // Only the tanimoto form reports a reference; the other form gets 0.
    bool HasReference() const override { return tanimoto_; }
    std::vector<std::size_t> bands_;
    bool tanimoto_;
};

// Moran's I and Geary's c: the pair term is recomputed in every pass, over
// the selected loci and every allele code 1..A whose frequency in the whole
// sample reaches the minimum. With missing alleles filled, a share is that
// of the typed copies, or the frequency where none is typed, and the
// frequency is the mean share of the individuals with a typed copy.
class AlleleShareCorrelogram final : public LoopBase {
  public:
    AlleleShareCorrelogram(const Workspace& ws, bool moran)
        : LoopBase(ws, false), moran_(moran), fill_(ws.Options.FillMissingWithMean),
          maxCode_(int(ws.Options.MaxAllelesPerLocus)), minFrequency_(ws.Options.MinAlleleFreq) {}

    // BuildFrequencies must run before TermPass and the z_ sum, because Admitted and ShareOf read
    // frequency_. z_ is the squared deviation summed over individuals and admitted alleles, and it
    // is kept for Permuted. The reference is -1/(n-1) for Moran and 1 otherwise.
    void Observed(std::vector<double>& values, std::vector<double>& pairCounts,
                  double& reference) override {
        pairCounts = RecountPairs();
        BuildFrequencies();
        const Pass pass = TermPass(data_.PosX, data_.PosY);
        z_ = 0;
        for (int i = 0; i < n_; ++i)
            for (int l = 0; l < data_.LocusCount; ++l)
                for (int a = 1; a <= maxCode_; ++a) {
                    if (!Admitted(l, a))
                        continue;
                    const double deviation = ShareOf(i, l, a) - frequency_(l, a);
                    z_ += deviation * deviation;
                }
        const double n = n_;
        values.assign(classes_, 0.0);
        for (int k = 0; k < classes_; ++k) {
            if (!(pass.pairCount[k] > 0))
                continue;
            values[k] = moran_ ? (pass.first[k] * n) / (z_ * pass.pairCount[k])
                               : (pass.first[k] * (n - 1)) / (z_ * pass.pairCount[k] * 2);
        }
        reference = moran_ ? -1 / (n - 1) : 1;
    }

    void Permuted(const std::vector<double>& x, const std::vector<double>& y,
                  double* values) override {
        const Pass pass = TermPass(x, y);
        const double n = n_;
        for (int k = 0; k < classes_; ++k) {
            values[k] = 0;
            if (!(pass.pairCount[k] > 0))
                continue;
            // The Geary value is the same ratio as in Observed, arranged as (n-1)/(2 pairs) times
            // first/z.
            values[k] = moran_ ? (pass.first[k] * n) / (z_ * pass.pairCount[k])
                               : ((n - 1) / (pass.pairCount[k] * 2)) * (pass.first[k] / z_);
        }
    }

  private:
    // Without filling, or with both alleles typed, this is the plain share. With one copy typed,
    // that copy alone decides between 1 and 0. With none typed, frequency_ is used, so it must
    // already be built.
    double ShareOf(int i, int l, int a) const {
        const double a1 = data_.Allele1(i, l), a2 = data_.Allele2(i, l);
        if (!fill_ || (a1 != -1 && a2 != -1))
            return Share(data_, i, l, a);
        if (a1 != -1 || a2 != -1)
            return (a1 != -1 ? a1 : a2) == a ? 1 : 0;
        return frequency_(l, a);
    }

    // Allele frequencies over all 2N allele copies, per locus and code; the
    // mean shares of the typed individuals when missing alleles are filled.
    void BuildFrequencies() {
        // frequency_ has maxCode+1 columns, so a code is its own column index. Column 0 may gather
        // counts but is never divided or admitted.
        frequency_ = Table<double>(data_.LocusCount, maxCode_ + 1, 0.0);
        if (fill_) {
            for (int l = 0; l < data_.LocusCount; ++l) {
                double typed = 0;
                // Individuals with both alleles untyped are skipped, so the ShareOf calls below
                // never reach the frequency_ value being built.
                for (int i = 0; i < n_; ++i) {
                    if (data_.Allele1(i, l) == -1 && data_.Allele2(i, l) == -1)
                        continue;
                    typed += 1;
                    for (int a = 0; a <= maxCode_; ++a)
                        frequency_(l, a) += ShareOf(i, l, a);
                }
                for (int a = 1; a <= maxCode_; ++a)
                    if (frequency_(l, a) > 0)
                        frequency_(l, a) = frequency_(l, a) / typed;
            }
            return;
        }
        // Rounds each allele to a code and counts codes 0..maxCode, then divides by 2n. Copies
        // that are not codes still count in 2n. Example: with n 5, code 2 seen 3 times gives 0.3.
        for (int i = 0; i < n_; ++i) {
            for (int l = 0; l < data_.LocusCount; ++l) {
                for (const double allele : {data_.Allele1(i, l), data_.Allele2(i, l)}) {
                    const long code = std::lround(allele);
                    if (code >= 0 && code <= maxCode_)
                        frequency_(l, code) += 1;
                }
            }
        }
        for (int l = 0; l < data_.LocusCount; ++l)
            for (int a = 1; a <= maxCode_; ++a)
                if (frequency_(l, a) > 0)
                    frequency_(l, a) = frequency_(l, a) / (2.0 * n_);
    }

    // A code never seen has frequency 0, so it is admitted only when the minimum is 0 or less.
    bool Admitted(int l, int a) const {
        return data_.LocusSelected[l] == 1 && frequency_(l, a) >= minFrequency_;
    }

    // The Moran form multiplies the two deviations from p; the other form squares the difference
    // of the two shares.
    double Term(int i, int j) const {
        double term = 0;
        for (int l = 0; l < data_.LocusCount; ++l) {
            for (int a = 1; a <= maxCode_; ++a) {
                if (!Admitted(l, a))
                    continue;
                const double p = frequency_(l, a);
                if (moran_) {
                    term += (ShareOf(i, l, a) - p) * (ShareOf(j, l, a) - p);
                } else {
                    const double difference = ShareOf(i, l, a) - ShareOf(j, l, a);
                    term += difference * difference;
                }
            }
        }
        return term;
    }

    Pass TermPass(const std::vector<double>& x, const std::vector<double>& y) const {
        Pass pass(classes_);
        VisitPairs(x, y, [&](int i, int j, double d) {
            // Term is recomputed for every pair in every pass, unlike the table analyses.
            const double c = Term(i, j);
            ForEachClassHolding(d, [&](int k) {
                pass.pairCount[k] += 1;
                pass.first[k] += c;
            });
        });
        return pass;
    }

    bool moran_;
    bool fill_;
    int maxCode_;
    double minFrequency_;
    Table<double> frequency_;
    double z_ = 0;
};

// Alleles in common: the weights of the selected loci are compared and
// added to the class, locus by locus, for every pair in a class.
class AllelesInCommon final : public LoopBase {
  public:
    explicit AllelesInCommon(const Workspace& ws)
        : LoopBase(ws, false), loci_(Selected()), haploid_(ws.Options.Ploidy == 1) {}

    // reference is the mean weight per pair and per selected locus, over every pair whatever its
    // class.
    void Observed(std::vector<double>& values, std::vector<double>& pairCounts,
                  double& reference) override {
        const Pass pass = WeightPass(data_.PosX, data_.PosY);
        pairCounts = pass.pairCount;
        values.assign(classes_, 0.0);
        Values(pass, values.data());
        reference = 0;
        double pairs = 0;
        VisitPairs(data_.PosX, data_.PosY, [&](int i, int j, double) {
            pairs += 1;
            for (std::size_t l : loci_)
                reference += Weight(i, j, l);
        });
        reference = reference / (pairs * static_cast<double>(loci_.size()));
    }

    void Permuted(const std::vector<double>& x, const std::vector<double>& y,
                  double* values) override {
        Values(WeightPass(x, y), values);
    }

  private:
    // Alleles two genotypes share at a locus: 2 for the same genotype, 1
    // for one allele in common, 0 for none; a haploid reading counts the
    // same genotype once.
    double Weight(int i, int j, std::size_t l) const {
        const double a1 = data_.Allele1(i, l), a2 = data_.Allele2(i, l), b1 = data_.Allele1(j, l),
                     b2 = data_.Allele2(j, l);
        int shared = 0;
        // Examples: 1/2 and 2/3 give 1; 1/2 and 2/1 give 2; 1/1 and 1/1 give 2, or 1 when haploid;
        // 1/1 and 1/2 give 1.
        if (a1 == b1 || a1 == b2 || a2 == b1 || a2 == b2)
            shared = 1;
        if (a1 == a2 && b1 == b2 && a1 == b1)
            shared = 2;
        if (a1 != a2 && b1 != b2 && ((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1)))
            shared = 2;
        return (haploid_ && shared == 2) ? 1 : shared;
    }

    Pass WeightPass(const std::vector<double>& x, const std::vector<double>& y) const {
        Pass pass(classes_);
        VisitPairs(x, y, [&](int i, int j, double d) {
            ForEachClassHolding(d, [&](int k) {
                pass.pairCount[k] += 1;
                for (std::size_t l : loci_)
                    pass.first[k] += Weight(i, j, l);
            });
        });
        return pass;
    }

    // The mean weight per pair per selected locus; a class without pairs gets 0.
    void Values(const Pass& pass, double* values) const {
        const double selected = static_cast<double>(loci_.size());
        for (int k = 0; k < classes_; ++k) {
            values[k] = pass.pairCount[k] > 0 ? pass.first[k] / (pass.pairCount[k] * selected) : 0;
        }
    }

    std::vector<std::size_t> loci_;
    bool haploid_;
};

// Smouse & Peakall's r: the GenAlEx distance of every pair (half the squared
// differences of allele counts, a locus with an untyped side taking the
// mean over the pairs typed there), the full matrix D, its double centring
// C, and per class 2 sum c_ij over sum (c_ii + c_jj).
class SmousePeakall final : public LoopBase {
  public:
    // With CorrectedR, every class value and the reference are raised by 1/(n-1).
    explicit SmousePeakall(const Workspace& ws)
        : LoopBase(ws, false), haploid_(ws.Options.Ploidy == 1),
          shift_(ws.Options.CorrectedR ? 1.0 / (ws.Data.SampleCount - 1) : 0) {}

    // Builds D once. The per-locus mean distance over pairs typed there replaces each untyped
    // pair, and the diagonal stays 0. Row means r and the grand mean g give c_ij = -0.5 (d_ij -
    // r_i - r_j + g). Then 2c_ij and c_ii + c_jj are stored per pair for every pass.
    void Observed(std::vector<double>& values, std::vector<double>& pairCounts,
                  double& reference) override {
        const std::vector<std::size_t> loci = Selected();
        std::vector<double> mean(loci.size(), 0.0);
        for (std::size_t q = 0; q < loci.size(); ++q) {
            double sum = 0, pairs = 0;
            for (int i = 0; i < n_; ++i)
                for (int j = i + 1; j < n_; ++j)
                    if (Typed(i, loci[q]) && Typed(j, loci[q]))
                        sum += LocusDistance(i, j, loci[q]), pairs += 1;
            mean[q] = pairs > 0 ? sum / pairs : 0;
        }
        Table<double> d(n_, n_, 0.0);
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j) {
                if (i == j)
                    continue;
                double sum = 0;
                for (std::size_t q = 0; q < loci.size(); ++q) {
                    const bool typed = Typed(i, loci[q]) && Typed(j, loci[q]);
                    sum += typed ? LocusDistance(i, j, loci[q]) : mean[q];
                }
                d(i, j) = sum;
            }
        std::vector<double> rowMean(n_, 0.0);
        double grand = 0;
        for (int i = 0; i < n_; ++i) {
            double sum = 0;
            for (int j = 0; j < n_; ++j)
                sum += d(i, j);
            rowMean[i] = sum / n_;
            grand += rowMean[i];
        }
        grand = grand / n_;
        Table<double> c(n_, n_, 0.0);
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j)
                c(i, j) = -0.5 * (((d(i, j) - rowMean[i]) - rowMean[j]) + grand);
        numerator_ = Table<double>(n_, n_, 0.0);
        denominator_ = Table<double>(n_, n_, 0.0);
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < n_; ++j) {
                numerator_(i, j) = 2 * c(i, j);
                denominator_(i, j) = c(i, i) + c(j, j);
            }
        const Pass pass = SumPass(data_.PosX, data_.PosY);
        pairCounts = pass.pairCount;
        values.assign(classes_, 0.0);
        Values(pass, values.data());
        reference = -1.0 / (n_ - 1) + shift_;
    }

    void Permuted(const std::vector<double>& x, const std::vector<double>& y,
                  double* values) override {
        Values(SumPass(x, y), values);
    }

  private:
    bool Typed(int i, std::size_t l) const {
        const double a1 = data_.Allele1(i, l), a2 = data_.Allele2(i, l);
        return a1 != -1 && !std::isnan(a1) && (haploid_ || (a2 != -1 && !std::isnan(a2)));
    }

    double Count(int i, std::size_t l, double allele) const {
        return (data_.Allele1(i, l) == allele) + (haploid_ ? 0 : (data_.Allele2(i, l) == allele));
    }

    // Squares the difference in copy counts of each distinct allele, then halves the sum. Example:
    // for 1/1 and 1/2, allele 1 counts 2 and 1 and allele 2 counts 0 and 1, giving (1 + 1) / 2 =
    // 1.
    double LocusDistance(int i, int j, std::size_t l) const {
        std::vector<double> alleles = {data_.Allele1(i, l), data_.Allele1(j, l)};
        if (!haploid_) {
            alleles.push_back(data_.Allele2(i, l));
            alleles.push_back(data_.Allele2(j, l));
        }
        std::sort(alleles.begin(), alleles.end());
        alleles.erase(std::unique(alleles.begin(), alleles.end()), alleles.end());
        double sum = 0;
        for (double a : alleles) {
            const double difference = Count(i, l, a) - Count(j, l, a);
            sum += difference * difference;
        }
        return sum / 2;
    }

    Pass SumPass(const std::vector<double>& x, const std::vector<double>& y) const {
        Pass pass(classes_);
        VisitPairs(x, y, [&](int i, int j, double d) {
            ForEachClassHolding(d, [&](int k) {
                pass.pairCount[k] += 1;
                pass.first[k] += numerator_(i, j);
                pass.second[k] += denominator_(i, j);
            });
        });
        return pass;
    }

    void Values(const Pass& pass, double* values) const {
        for (int k = 0; k < classes_; ++k) {
            // A class is defined only when it has pairs and a denominator sum away from zero. An
            // undefined class gets 0, without the shift.
            const bool defined = pass.pairCount[k] > 0 && std::fabs(pass.second[k]) > 1e-300;
            values[k] = defined ? pass.first[k] / pass.second[k] + shift_ : 0;
        }
    }

    bool haploid_;
    double shift_;
    Table<double> numerator_, denominator_;
};

// Fst: W and B of every pair computed once in the observed pass and kept.
class FstDistogram final : public LoopBase {
  public:
    explicit FstDistogram(const Workspace& ws) : LoopBase(ws, false), loci_(Selected()) {}

    // Each pair stores w, the mean of the two within-sums, and b, the between-sum, and Permuted
    // reuses both. A class value is 1 - sum w / sum b. The reference compares the mean within
    // diversity per locus over rows with the mean between diversity per locus over pairs.
    void Observed(std::vector<double>& values, std::vector<double>& pairCounts,
                  double& reference) override {
        within_ = Table<double>(n_, n_, 0.0);
        between_ = Table<double>(n_, n_, 0.0);
        Pass pass(classes_);
        VisitPairs(data_.PosX, data_.PosY, [&](int i, int j, double d) {
            const double w = (WithinSum(i) + WithinSum(j)) / 2;
            const double b = BetweenSum(i, j);
            within_(i, j) = w;
            between_(i, j) = b;
            ForEachClassHolding(d, [&](int k) {
                pass.pairCount[k] += 1;
                pass.first[k] += w;
                pass.second[k] += b;
            });
        });
        pairCounts = pass.pairCount;
        values.assign(classes_, 0.0);
        Values(pass, values.data());
        const double selected = static_cast<double>(loci_.size());
        double hw = 0;
        for (int i = 0; i < n_; ++i)
            hw += WithinSum(i) / selected;
        hw = hw / n_;
        double hb = 0, pairs = 0;
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < i; ++j)
                hb += BetweenSum(i, j) / selected, pairs += 1;
        hb = hb / pairs;
        reference = 1 - hw / hb;
    }

    void Permuted(const std::vector<double>& x, const std::vector<double>& y,
                  double* values) override {
        Pass pass(classes_);
        VisitPairs(x, y, [&](int i, int j, double d) {
            ForEachClassHolding(d, [&](int k) {
                pass.pairCount[k] += 1;
                pass.first[k] += within_(i, j);
                pass.second[k] += between_(i, j);
            });
        });
        Values(pass, values);
    }

  private:
    // Adds 1 - sum p^2 per selected locus; frequencies 0.5 and 0.5 add 0.5.
    double WithinSum(int i) const {
        double sum = 0;
        for (std::size_t l : loci_) {
            double squares = 0;
            for (int a = 0; a < data_.AlleleCount[l]; ++a)
                squares += data_.AlleleFreq(i, l, a) * data_.AlleleFreq(i, l, a);
            sum += 1 - squares;
        }
        return sum;
    }
    // Adds 1 - sum p_i p_j per selected locus; (1, 0) against (0, 1) adds 1.
    double BetweenSum(int i, int j) const {
        double sum = 0;
        for (std::size_t l : loci_) {
            double products = 0;
            for (int a = 0; a < data_.AlleleCount[l]; ++a)
                products += data_.AlleleFreq(i, l, a) * data_.AlleleFreq(j, l, a);
            sum += 1 - products;
        }
        return sum;
    }
    void Values(const Pass& pass, double* values) const {
        for (int k = 0; k < classes_; ++k) {
            const bool defined = pass.pairCount[k] > 0 && pass.second[k] != 0;
            values[k] = defined ? 1 - pass.first[k] / pass.second[k] : 0;
        }
    }

    std::vector<std::size_t> loci_;
    Table<double> within_, between_;
};

} // namespace

// Multilocus: option 1 gives Gregorius, 2 Moran, 3 Geary, 8 the Loiselle kinship, 9 the other
// kinship, 10 Smouse-Peakall, and any other value alleles in common. Allel: 1 and 2 give the
// frequency distances, with 2 the nei form, and any other value Fst. RAPD uses tanimoto for option
// 2. None throws logic_error.
std::unique_ptr<LiteralAnalysis> LiteralAnalysis::For(const Workspace& ws) {
    const double option = ws.Options.AnalysisOption;
    switch (ws.Data.DataKind) {
    case SampleDataKind::Multilocus:
        if (option == 1)
            return std::make_unique<GenotypeGregorius>(ws);
        if (option == 2 || option == 3)
            return std::make_unique<AlleleShareCorrelogram>(ws, option == 2);
        if (option == 8 || option == 9)
            return std::make_unique<Kinship>(ws, option == 8);
        if (option == 10)
            return std::make_unique<SmousePeakall>(ws);
        return std::make_unique<AllelesInCommon>(ws);
    case SampleDataKind::Allel:
        if (option == 1 || option == 2)
            return std::make_unique<FrequencyDistance>(ws, option == 2);
        return std::make_unique<FstDistogram>(ws);
    case SampleDataKind::Kontinuierlich:
        return std::make_unique<BlockDistance>(ws);
    case SampleDataKind::RAPD:
        return std::make_unique<BandDistance>(ws, option == 2);
    case SampleDataKind::None:
        break;
    }
    throw std::logic_error("no data set");
}

void PermutedPositions(const Workspace& ws, std::uint64_t seed, int p, std::vector<double>& x,
                       std::vector<double>& y) {
    const std::size_t n = static_cast<std::size_t>(ws.Data.SampleCount);
    // Permutation p uses run p+1 of the seed. Position i gets the observed coordinates of
    // individual order[i].
    const std::vector<std::uint32_t> order =
        PermutationOfRun(seed, static_cast<std::uint64_t>(p) + 1, n);
    x.resize(n);
    y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = ws.Data.PosX[order[i]];
        y[i] = ws.Data.PosY[order[i]];
    }
}

LiteralResult RunLiteralAnalysis(const Workspace& ws, std::uint64_t seed) {
    const std::unique_ptr<LiteralAnalysis> analysis = LiteralAnalysis::For(ws);
    LiteralResult result;
    analysis->Observed(result.observed, result.pairCounts, result.reference);
    // NoPermutation set to 1 gives no permutations. Each permutation writes ClassCount values
    // starting at the first cell of row p of permStats.
    const int permutations = ws.Settings.NoPermutation == 1 ? 0 : int(ws.Settings.PermutationCount);
    result.permStats = Table<double>(permutations, analysis->ClassCount(), 0.0);
    std::vector<double> x, y;
    for (int p = 0; p < permutations; ++p) {
        PermutedPositions(ws, seed, p, x, y);
        analysis->Permuted(x, y, &result.permStats(p, 0));
    }
    return result;
}

} // namespace tolmara::literal
