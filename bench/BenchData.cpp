/*
 * Generates reproducible benchmark data sets and the settings of a run around them. One Random
 * seeded from the case's dataSeed draws, in a fixed order, the positions and then the genotypes,
 * frequencies or traits of the data kind, so the same shape always yields the same samples.
 * MakeBenchWorkspace fills the data, names the loci and sets the run settings; AllMeasures mirrors
 * the measure catalog once, FindMeasure looks names up in it, and WriteGenotypeFile writes a
 * multilocus case out as a text data file.
 */
#include "BenchData.h"

#include "analyses/MeasureCatalog.h"
#include "spatial/DistanceClasses.h"
#include "spatial/SpatialDistance.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tolmara::bench {

namespace {

// The sampled area: a square of 1000 m, or 3 by 2 degrees of central Europe.
constexpr double kSquareMetres = 1000;
// Bounds of the geographic box, longitude west to east and latitude south to north, in degrees.
constexpr double kWestLon = 6, kEastLon = 9, kSouthLat = 50, kNorthLat = 52;
constexpr int kAllelesPerLocus = 8;  // codes 1..8, code a drawn with weight 1/a
constexpr int kFrequencyAlleles = 5; // per locus, the residual allele included
// Chance that a band is present (value 1) in RAPD data.
constexpr double kBandPresent = 0.4;

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // The top 53 bits of the 64-bit draw scaled by 2^-53 give a value in [0, 1) at full double
    // precision.
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    // Box–Muller transform; u = 1 - Uniform() lies in (0, 1], so the logarithm never sees zero.
    double Normal() {
        const double u = 1.0 - Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * Uniform());
    }
    // Weights 1/a sum to about 2.718 over codes 1 to 8, so code 1 comes with chance about 0.37 and
    // code 8 about 0.046; a target left over by rounding falls to code 8.
    int AlleleCode() {
        double total = 0;
        for (int a = 1; a <= kAllelesPerLocus; ++a)
            total += 1.0 / a;
        double target = Uniform() * total;
        for (int a = 1; a < kAllelesPerLocus; ++a) {
            target -= 1.0 / a;
            if (target < 0)
                return a;
        }
        return kAllelesPerLocus;
    }

  private:
    std::mt19937_64 engine_;
};

std::string NumberedName(const char* prefix, int number) {
    std::string name = prefix;
    name += std::to_string(number);
    return name;
}

// Rounds to the nearest multiple of step: 123.46 with step 0.1 gives 123.5.
double Rounded(double value, double step) {
    return std::round(value / step) * step;
}

// Geographic positions are rounded to 1e-4 degrees and planar ones to 0.1 m, the precisions
// WriteGenotypeFile prints with.
void FillPositions(DataSetFields& data, int n, bool geographic, Random& random) {
    data.PosX.resize(n);
    data.PosY.resize(n);
    for (int i = 0; i < n; ++i) {
        if (geographic) {
            data.PosX[i] = Rounded(random.Uniform(kWestLon, kEastLon), 1e-4);
            data.PosY[i] = Rounded(random.Uniform(kSouthLat, kNorthLat), 1e-4);
        } else {
            data.PosX[i] = Rounded(random.Uniform(0, kSquareMetres), 0.1);
            data.PosY[i] = Rounded(random.Uniform(0, kSquareMetres), 0.1);
        }
    }
}

// Two independent allele codes per sample and locus.
void FillGenotypes(DataSetFields& data, int n, Random& random) {
    data.LocusCount = kLoci;
    data.Allele1 = Table<double>(n, kLoci);
    data.Allele2 = Table<double>(n, kLoci);
    for (int i = 0; i < n; ++i) {
        for (int l = 0; l < kLoci; ++l) {
            data.Allele1(i, l) = random.AlleleCode();
            data.Allele2(i, l) = random.AlleleCode();
        }
    }
}

// Draws five weights in [0.05, 1), writes the first four normalised and rounded to 0.001, and
// gives the residual allele what is left; if rounding makes the four reach 1, the residual is 0.
void FillFrequencies(DataSetFields& data, int n, Random& random) {
    data.LocusCount = kLoci;
    data.AlleleCount.assign(kLoci, kFrequencyAlleles);
    FrequencyTable& table = data.AlleleFreq;
    table.populations = n;
    table.loci = kLoci;
    table.alleleSlots = kFrequencyAlleles;
    // One cell per population, locus and allele slot, all zero before filling.
    table.cells.assign(static_cast<std::size_t>(n) * kLoci * kFrequencyAlleles, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int l = 0; l < kLoci; ++l) {
            double weights[kFrequencyAlleles];
            double total = 0;
            for (double& w : weights)
                total += w = random.Uniform(0.05, 1);
            double listed = 0;
            for (int a = 0; a + 1 < kFrequencyAlleles; ++a) {
                table(i, l, a) = Rounded(weights[a] / total, 0.001);
                listed += table(i, l, a);
            }
            table(i, l, kFrequencyAlleles - 1) = listed < 1 ? 1 - listed : 0; // the residual
        }
    }
}

// Bands are 1 with chance kBandPresent and 0 otherwise; continuous traits are standard normal.
void FillTraits(DataSetFields& data, int n, bool bands, Random& random) {
    data.TraitCount = kLoci;
    data.TraitValues = Table<double>(n, kLoci);
    for (int i = 0; i < n; ++i) {
        for (int t = 0; t < kLoci; ++t) {
            data.TraitValues(i, t) =
                bands ? (random.Uniform() < kBandPresent ? 1 : 0) : random.Normal();
        }
    }
    for (int t = 0; t < kLoci; ++t) {
        data.TraitNames.push_back(NumberedName(bands ? "Frag " : "Trait ", t + 1));
    }
}

// One fifteenth of the area's diagonal, written with two decimals, as the
// settings dialog proposes from the largest pair distance.
double ClassSizeFor(bool geographic) {
    // The diagonal runs from the south-west to the north-east corner; DefaultClassSize turns it
    // into the class size.
    const double diagonal = geographic
                                ? GreatCircleDistance({kWestLon, kSouthLat}, {kEastLon, kNorthLat})
                                : PlanarDistance({0, 0}, {kSquareMetres, kSquareMetres});
    return DefaultClassSize(diagonal);
}

} // namespace

const std::vector<Measure>& AllMeasures() {
    // A function-local static is built once, even under threads, so the returned reference and the
    // Measure pointers stay valid for the whole program.
    static const std::vector<Measure> measures = [] {
        std::vector<Measure> all;
        for (const MeasureInfo* measure : tolmara::AllMeasures())
            all.push_back({QualifiedMeasureName(*measure), measure->dataKind,
                           measure->analysisOption, measure->name});
        return all;
    }();
    return measures;
}

// An exact "kind/measure" match returns at once; a bare --measure name is returned only when
// exactly one measure carries it, otherwise nullptr.
const Measure* FindMeasure(const std::string& name) {
    const Measure* found = nullptr;
    int sameName = 0;
    for (const Measure& measure : AllMeasures()) {
        if (name == measure.name)
            return &measure;
        if (name == measure.cliName) {
            found = &measure;
            ++sameName;
        }
    }
    return sameName == 1 ? found : nullptr;
}

Workspace MakeBenchWorkspace(const CaseShape& shape) {
    // One generator serves the whole data set, so reordering the fill calls changes every sample
    // drawn after them.
    Random random(shape.dataSeed);
    Workspace ws;
    DataSetFields& data = ws.Data;
    const int n = shape.samples;
    data.DataKind = shape.measure->kind;
    data.DataSetName = "generated benchmark data";
    data.SampleCount = n;
    FillPositions(data, n, shape.geographic, random);
    switch (data.DataKind) {
    case SampleDataKind::Multilocus:
        FillGenotypes(data, n, random);
        break;
    case SampleDataKind::Allel:
        FillFrequencies(data, n, random);
        break;
    case SampleDataKind::Kontinuierlich:
        FillTraits(data, n, false, random);
        break;
    case SampleDataKind::RAPD:
        FillTraits(data, n, true, random);
        break;
    case SampleDataKind::None:
        break;
    }
    // LocusCount was set by the fill function of the data kind, so traits and bands get locus
    // names too.
    for (int l = 0; l < data.LocusCount; ++l)
        data.LocusNames.push_back(NumberedName("Locus ", l + 1));
    // Every one of the kLoci loci or traits is selected.
    data.LocusSelected.assign(kLoci, 1);

    // CoordKind 2 for longitude/latitude, 1 for planar metres.
    ws.Settings.CoordKind = shape.geographic ? 2 : 1;
    ws.Settings.PermutationCount = shape.permutations;
    // NoPermutation is the inverse of having a positive permutation count.
    ws.Settings.NoPermutation = shape.permutations > 0 ? 0 : 1;
    ws.Settings.AlphaPct = 5;
    ws.Settings.ClassCount = kClasses;
    ws.Settings.ClassSize = ClassSizeFor(shape.geographic);
    ws.Options.AnalysisOption = shape.measure->option;
    ws.Options.MinAlleleFreq = 0.05;
    ws.Options.MaxAllelesPerLocus = 20;
    ws.Options.Ploidy = 2;
    ws.Flags.DataLoaded = 1;
    ws.Flags.SettingsDone = 1;
    ws.Flags.MenuDataKind = MenuKindOf(data.DataKind);
    return ws;
}

void WriteGenotypeFile(const std::string& path, int samples, bool geographic,
                       std::uint64_t dataSeed) {
    CaseShape shape;
    shape.measure = FindMeasure("multilocus/moran");
    shape.samples = samples;
    shape.geographic = geographic;
    shape.dataSeed = dataSeed;
    const Workspace ws = MakeBenchWorkspace(shape);
    const DataSetFields& data = ws.Data;
    // Binary mode, so the \r\n line ends are written as given.
    std::ofstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot create " + path);
    // Layout: a title line, the sample count, the locus count, one name per line, then per sample
    // its number, x and y, and two alleles per locus.
    file << "Generated genotypes of " << samples << " individuals at " << kLoci << " loci\r\n"
         << samples << "\r\n"
         << kLoci << "\r\n";
    for (const std::string& name : data.LocusNames)
        file << name << "\r\n";
    char number[32];
    for (int i = 0; i < samples; ++i) {
        std::snprintf(number, sizeof number, geographic ? "%.4f %.4f" : "%.1f %.1f", data.PosX[i],
                      data.PosY[i]);
        file << i + 1 << ' ' << number;
        for (int l = 0; l < kLoci; ++l)
            file << ' ' << data.Allele1(i, l) << ' ' << data.Allele2(i, l);
        file << "\r\n";
    }
    // flush reports a failed write here, where it can be thrown, instead of at the silent close.
    if (!file.flush())
        throw std::runtime_error("cannot write " + path);
}

} // namespace tolmara::bench
