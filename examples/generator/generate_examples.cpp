// Writes the example data files of examples/, one per kind of data file:
//
//   genotypes.txt    multilocus genotypes of 300 trees, planar X/Y in metres
//   frequencies.txt  allele frequencies of 300 populations, longitude/latitude
//   traits.txt       three quantitative traits of 300 trees, planar X/Y in km
//   bands.txt        32 RAPD/AFLP bands of 300 individuals, longitude/latitude
//   oaks.gen         Genepop file: 8 microsatellites of 240 oaks in 12 stands
//   oaks-samples.csv its sample sheet: id, pop, lon, lat
// (oaks.dat, oaks.str and oaks.gtx hold the same oaks as FSTAT, STRUCTURE and
// GENETIX files, with oaks-samples-in-file-order.csv for the FSTAT file; they
// are converted from oaks.gen, not written here, and a test of the batch
// tool checks that they give its results.)
//   snps.vcf.gz      2000 biallelic SNPs of 240 trees (bgzipped VCF), with
//   snps-samples.csv their sample sheet: id, stand (pop), planar X/Y in metres
//
// The data are simulated with spatial structure, so that an analysis with
// the default settings finds the short distance classes more alike than
// random pairs:
// - genotypes and frequencies: every allele's frequency follows a smooth
//   random surface over the area (isolation by distance), and genes are
//   drawn from the frequencies at the sample's position;
// - traits: a regional trend plus a smooth random surface plus noise;
// - bands: every band's presence probability follows a smooth surface;
// - SNPs: every SNP's ALT frequency follows a smooth surface, the trees
//   stand in 24 stands, and a few calls are missing, haploid or phased; a
//   few multiallelic records and indels show the reader's skip counts.
//
// Usage: tolmara-example-generator [FOLDER]   (default: examples)
//
// The output depends only on the fixed seed below: the uniform and normal
// deviates are computed here from std::mt19937_64, which is the same on every
// platform (the standard library's distributions are not).

#include <htslib/bgzf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 20240611;
constexpr double kPi = 3.14159265358979323846;
constexpr int kSamples = 300;

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, 1), 53 random bits.
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    int Integer(int low, int high) { // low..high inclusive
        return low + static_cast<int>(Uniform() * (high - low + 1));
    }
    // Standard normal by the Box-Muller transform.
    double Normal() {
        const double u = 1.0 - Uniform(); // (0, 1]
        const double v = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * v);
    }
    // Index drawn with the given (not necessarily normalised) weights.
    std::size_t Pick(const std::vector<double>& weights) {
        double total = 0;
        for (double w : weights)
            total += w;
        double target = Uniform() * total;
        for (std::size_t a = 0; a < weights.size(); ++a) {
            target -= weights[a];
            if (target < 0)
                return a;
        }
        return weights.size() - 1;
    }

  private:
    std::mt19937_64 engine_;
};

// A smooth random surface with values about N(0, 1) and a Gaussian
// correlation of length `correlationLength` (sum of random cosine waves).
class SmoothField {
  public:
    SmoothField(Random& random, double correlationLength) {
        for (int m = 0; m < kWaves; ++m) {
            waves_.push_back({random.Normal() / correlationLength,
                              random.Normal() / correlationLength, random.Uniform(0, 2 * kPi)});
        }
    }
    double operator()(double x, double y) const {
        double sum = 0;
        for (const Wave& wave : waves_)
            sum += std::cos(wave.kx * x + wave.ky * y + wave.phase);
        return sum * std::sqrt(2.0 / kWaves);
    }

  private:
    static constexpr int kWaves = 64;
    struct Wave {
        double kx, ky, phase;
    };
    std::vector<Wave> waves_;
};

struct Site {
    double x = 0;   // metres, km or longitude
    double y = 0;   // metres, km or latitude
    double xKm = 0; // planar km, for the random surfaces
    double yKm = 0;
};

std::vector<Site> PlanarSites(Random& random, double width, double height, double unitKm) {
    std::vector<Site> sites(kSamples);
    for (Site& site : sites) {
        site.x = random.Uniform(0, width);
        site.y = random.Uniform(0, height);
        site.xKm = site.x * unitKm;
        site.yKm = site.y * unitKm;
    }
    return sites;
}

// Longitude/latitude in a box, with km co-ordinates of a local projection.
std::vector<Site> GeographicSites(Random& random, double west, double east, double south,
                                  double north) {
    const double midLatitude = (south + north) / 2 * kPi / 180;
    std::vector<Site> sites(kSamples);
    for (Site& site : sites) {
        site.x = random.Uniform(west, east);
        site.y = random.Uniform(south, north);
        site.xKm = (site.x - west) * 111.32 * std::cos(midLatitude);
        site.yKm = (site.y - south) * 110.57;
    }
    return sites;
}

// Allele frequencies of a locus at every site: a softmax of a base level and
// a smooth surface per allele.
class FrequencySurface {
  public:
    FrequencySurface(Random& random, int alleles, double correlationKm, double strength)
        : strength_(strength) {
        for (int a = 0; a < alleles; ++a) {
            base_.push_back(random.Normal() * 0.8);
            fields_.emplace_back(random, correlationKm);
        }
    }
    std::vector<double> At(const Site& site) const {
        std::vector<double> weights;
        double total = 0;
        for (std::size_t a = 0; a < base_.size(); ++a) {
            weights.push_back(std::exp(base_[a] + strength_ * fields_[a](site.xKm, site.yKm)));
            total += weights.back();
        }
        for (double& w : weights)
            w /= total;
        return weights;
    }

  private:
    double strength_;
    std::vector<double> base_;
    std::vector<SmoothField> fields_;
};

double Logistic(double value) {
    return 1 / (1 + std::exp(-value));
}

std::string Format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Collects the file's lines and writes them with CR LF line ends.
class DataFile {
  public:
    void Line(const std::string& text) { text_ += text + "\r\n"; }
    bool Write(const std::string& path) const {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text_;
        file.close();
        return !file.fail();
    }

  private:
    std::string text_;
};

DataFile Genotypes(Random& random) {
    const std::vector<std::string> loci = {"PGI-B", "6PGD-A", "IDH-A", "MDH-B", "SKDH-A",
                                           "GOT-A", "LAP-A",  "PGM-A", "ACP-B", "MNR-A"};
    // A stand of 1500 m by 1000 m; allele frequencies change over ~250 m.
    const std::vector<Site> sites = PlanarSites(random, 1500, 1000, 0.001);
    std::vector<FrequencySurface> surfaces;
    for (std::size_t l = 0; l < loci.size(); ++l) {
        surfaces.emplace_back(random, random.Integer(3, 8), 0.25, 0.6);
    }

    DataFile file;
    file.Line("Beech stand, 300 trees at 10 isozyme loci (simulated)");
    file.Line(std::to_string(kSamples));
    file.Line(std::to_string(loci.size()));
    for (const std::string& name : loci)
        file.Line(name);
    for (int i = 0; i < kSamples; ++i) {
        const Site& site = sites[i];
        std::string record =
            std::to_string(i + 1) + " " + Format("%.1f", site.x) + " " + Format("%.1f", site.y);
        for (const FrequencySurface& surface : surfaces) {
            const std::vector<double> frequencies = surface.At(site);
            for (int copy = 0; copy < 2; ++copy) {
                record += ' ';
                record += std::to_string(random.Pick(frequencies) + 1); // codes from 1
            }
        }
        file.Line(record);
    }
    return file;
}

DataFile Frequencies(Random& random) {
    const std::vector<std::string> loci = {"PGDH_A", "AAT_B", "ADH_A", "EST_C",
                                           "GDH_A",  "ME_B",  "PGM_A", "SOD_A"};
    // A region of about 290 km by 330 km; frequencies change over ~70 km.
    const std::vector<Site> sites = GeographicSites(random, 7.0, 11.0, 47.5, 50.5);
    std::vector<FrequencySurface> surfaces;
    std::vector<int> alleleCounts;
    for (std::size_t l = 0; l < loci.size(); ++l) {
        alleleCounts.push_back(random.Integer(2, 5));
        surfaces.emplace_back(random, alleleCounts.back(), 70, 0.9);
    }
    constexpr int kGenesPerPopulation = 50; // 25 diploid individuals: frequencies in 0.02 steps

    DataFile file;
    file.Line("Silver fir, allele frequencies of 300 populations at 8 loci (simulated)");
    file.Line(std::to_string(kSamples));
    file.Line(std::to_string(loci.size()));
    for (std::size_t l = 0; l < loci.size(); ++l) {
        file.Line(loci[l] + ", " + std::to_string(alleleCounts[l]));
    }
    for (int i = 0; i < kSamples; ++i) {
        const Site& site = sites[i];
        const std::string position =
            std::to_string(i + 1) + " " + Format("%.3f", site.x) + " " + Format("%.3f", site.y);
        for (const FrequencySurface& surface : surfaces) {
            const std::vector<double> local = surface.At(site);
            std::vector<int> counts(local.size(), 0);
            for (int gene = 0; gene < kGenesPerPopulation; ++gene)
                ++counts[random.Pick(local)];
            std::string record = position;
            for (int count : counts) {
                record += ' ';
                record += Format("%.3f", static_cast<double>(count) / kGenesPerPopulation);
            }
            file.Line(record);
        }
    }
    return file;
}

DataFile Traits(Random& random) {
    // 60 km by 40 km: a trend across the area plus local variation over ~6 km.
    const std::vector<Site> sites = PlanarSites(random, 60, 40, 1.0);
    const SmoothField heightField(random, 6), leafField(random, 6), budField(random, 6);

    DataFile file;
    file.Line("Scots pine, three traits of 300 trees (simulated)");
    file.Line(std::to_string(kSamples));
    file.Line("3");
    file.Line("Height [m]");
    file.Line("Needle length [mm]");
    file.Line("Bud burst [day of year]");
    for (int i = 0; i < kSamples; ++i) {
        const Site& s = sites[i];
        const double height =
            21 + 0.08 * s.x - 0.05 * s.y + 1.8 * heightField(s.xKm, s.yKm) + 1.5 * random.Normal();
        const double needle =
            52 - 0.15 * s.y + 3.0 * leafField(s.xKm, s.yKm) + 3.0 * random.Normal();
        const double budBurst =
            118 + 0.25 * s.x + 4.0 * budField(s.xKm, s.yKm) + 3.0 * random.Normal();
        file.Line(std::to_string(i + 1) + " " + Format("%.2f", s.x) + " " + Format("%.2f", s.y) +
                  " " + Format("%.1f", height) + " " + Format("%.1f", needle) + " " +
                  Format("%.0f", budBurst));
    }
    return file;
}

DataFile Bands(Random& random) {
    constexpr int kBands = 32;
    // About 270 km by 280 km; presence probabilities change over ~60 km.
    const std::vector<Site> sites = GeographicSites(random, 14.0, 17.5, 46.0, 48.5);
    std::vector<double> base;
    std::vector<SmoothField> fields;
    for (int b = 0; b < kBands; ++b) {
        base.push_back(random.Uniform(-1.5, 1.5));
        fields.emplace_back(random, 60);
    }

    DataFile file;
    file.Line("Lady's slipper orchid, 32 AFLP bands of 300 plants (simulated)");
    file.Line(std::to_string(kSamples));
    file.Line(std::to_string(kBands));
    for (int i = 0; i < kSamples; ++i) {
        const Site& s = sites[i];
        std::string record =
            std::to_string(i + 1) + " " + Format("%.3f", s.x) + " " + Format("%.3f", s.y);
        for (int b = 0; b < kBands; ++b) {
            const double presence = Logistic(base[b] + 1.6 * fields[b](s.xKm, s.yKm));
            record += random.Uniform() < presence ? " 1" : " 0";
        }
        file.Line(record);
    }
    return file;
}

// A Genepop file as population geneticists exchange them (3-digit allele
// sizes, one "Pop" per stand, a few missing genotypes) and the sample sheet
// that places its trees, in another order than the file's.
std::pair<DataFile, DataFile> GenepopWithSheet(Random& random) {
    const std::vector<std::string> loci = {"QrZAG11",  "QrZAG20", "QrZAG96", "QpZAG9",
                                           "QpZAG110", "MSQ13",   "QrZAG7",  "QrZAG87"};
    constexpr int kStands = 12;
    constexpr int kTreesPerStand = 20;
    // Stand centres in a box of about 90 km by 70 km; trees within ~300 m.
    std::vector<Site> centres = GeographicSites(random, 14.0, 15.2, 47.6, 48.25);
    centres.resize(kStands);
    std::vector<FrequencySurface> surfaces;
    std::vector<int> firstSize;
    for (std::size_t l = 0; l < loci.size(); ++l) {
        surfaces.emplace_back(random, random.Integer(5, 12), 30, 0.9);
        firstSize.push_back(2 * random.Integer(45, 110));
    }

    DataFile genepop;
    genepop.Line("Oak stands, 240 trees in 12 stands at 8 microsatellites (simulated)");
    for (const std::string& name : loci)
        genepop.Line(name);
    std::vector<std::string> sheetRows;
    for (int stand = 0; stand < kStands; ++stand) {
        genepop.Line("Pop");
        const Site& centre = centres[stand];
        const std::string standName = Format("S%02.0f", stand + 1);
        for (int tree = 0; tree < kTreesPerStand; ++tree) {
            Site site = centre;
            const double eastKm = random.Normal() * 0.3;
            const double northKm = random.Normal() * 0.3;
            site.x += eastKm / (111.32 * std::cos(centre.y * kPi / 180));
            site.y += northKm / 110.57;
            site.xKm += eastKm;
            site.yKm += northKm;
            const std::string id = standName + Format("-%02.0f", tree + 1);
            std::string record = id + " ,";
            for (std::size_t l = 0; l < loci.size(); ++l) {
                const std::vector<double> frequencies = surfaces[l].At(site);
                const bool missing = random.Uniform() < 0.03;
                std::string genotype;
                for (int copy = 0; copy < 2; ++copy) {
                    const int size = firstSize[l] + 2 * static_cast<int>(random.Pick(frequencies));
                    genotype += missing ? "000" : Format("%03.0f", size);
                }
                record += " " + genotype;
            }
            genepop.Line(record);
            sheetRows.push_back(id + "," + standName + "," + Format("%.5f", site.x) + "," +
                                Format("%.5f", site.y));
        }
    }
    DataFile sheet;
    sheet.Line("id,pop,lon,lat");
    // Newest stand first: the sheet is matched by id, not by row order.
    for (auto row = sheetRows.rbegin(); row != sheetRows.rend(); ++row)
        sheet.Line(*row);
    return {genepop, sheet};
}

// A text file written bgzipped, as VCF tools expect.
bool WriteBgzipped(const std::string& path, const std::string& text) {
    BGZF* file = bgzf_open(path.c_str(), "w");
    if (!file)
        return false;
    const bool written = bgzf_write(file, text.data(), text.size()) == ssize_t(text.size());
    return bgzf_close(file) == 0 && written;
}

struct SnpFiles {
    std::string vcf;
    DataFile sheet;
};

SnpFiles Snps(Random& random) {
    constexpr int kStands = 24;
    constexpr int kTreesPerStand = 10;
    constexpr int kSnps = 2000;
    // Stands scattered over 3 km by 2 km; trees within 40 m of their stand's
    // centre. ALT frequencies change over about 600 m.
    std::vector<Site> trees;
    std::vector<int> standOf;
    for (int s = 0; s < kStands; ++s) {
        const double cx = random.Uniform(100, 2900), cy = random.Uniform(100, 1900);
        for (int t = 0; t < kTreesPerStand; ++t) {
            Site site;
            site.x = cx + random.Uniform(-40, 40);
            site.y = cy + random.Uniform(-40, 40);
            site.xKm = site.x * 0.001;
            site.yKm = site.y * 0.001;
            trees.push_back(site);
            standOf.push_back(s + 1);
        }
    }
    SnpFiles files;
    files.sheet.Line("id,pop,x,y");
    std::string header = "##fileformat=VCFv4.2\n";
    for (int c = 1; c <= 4; ++c)
        header += "##contig=<ID=chr" + std::to_string(c) + ",length=5000000>\n";
    header += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
              "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (std::size_t i = 0; i < trees.size(); ++i) {
        const std::string id = "T" + std::to_string(i + 1);
        header += "\t" + id;
        files.sheet.Line(id + ",S" + std::to_string(standOf[i]) + "," + Format("%.1f", trees[i].x) +
                         "," + Format("%.1f", trees[i].y));
    }
    files.vcf = header + "\n";
    const char* bases = "ACGT";
    int position = 0;
    for (int l = 0; l < kSnps; ++l) {
        const int chromosome = 1 + l * 4 / kSnps;
        position = l * 4 % kSnps == 0 ? 1000 : position + random.Integer(500, 3000);
        const int ref = random.Integer(0, 3);
        const int alt = (ref + random.Integer(1, 3)) % 4;
        const double base = random.Normal() * 1.2;
        const SmoothField field(random, 0.6);
        const bool multiallelic = l % 250 == 7, indel = l % 250 == 11;
        std::string altText(1, bases[alt]);
        if (multiallelic)
            altText += std::string(",") + bases[(alt + 1) % 4];
        if (indel)
            altText = std::string(1, bases[ref]) + "T"; // an insertion after REF
        std::string record = "chr" + std::to_string(chromosome) + "\t" + std::to_string(position) +
                             "\tsnp" + std::to_string(l + 1) + "\t" + bases[ref] + "\t" + altText +
                             "\t.\tPASS\t.\tGT";
        for (const Site& tree : trees) {
            const double p = Logistic(base + 1.5 * field(tree.xKm, tree.yKm));
            const int a1 = random.Uniform() < p ? 1 : 0;
            const int a2 = random.Uniform() < p ? 1 : 0;
            const double kind = random.Uniform();
            std::string call;
            if (kind < 0.01)
                call = "./.";
            else if (kind < 0.012)
                call = std::to_string(a1); // a haploid call
            else if (kind < 0.05)
                call = std::to_string(a1) + "|" + std::to_string(a2);
            else
                call = std::to_string(std::min(a1, a2)) + "/" + std::to_string(std::max(a1, a2));
            if (multiallelic && a1 == 1 && a2 == 1)
                call = "1/2";
            record += "\t" + call;
        }
        files.vcf += record + "\n";
    }
    return files;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "examples";
    Random random(kSeed);
    // Drawn in a fixed order, so each file depends only on the seed.
    DataFile genotypes = Genotypes(random);
    DataFile frequencies = Frequencies(random);
    DataFile traits = Traits(random);
    DataFile bands = Bands(random);
    auto [genepop, sheet] = GenepopWithSheet(random);
    const std::pair<const char*, DataFile> files[] = {
        {"genotypes.txt", genotypes}, {"frequencies.txt", frequencies},
        {"traits.txt", traits},       {"bands.txt", bands},
        {"oaks.gen", genepop},        {"oaks-samples.csv", sheet},
    };
    for (const auto& [name, file] : files) {
        const std::string path = folder + "/" + name;
        if (!file.Write(path)) {
            std::cerr << "tolmara-example-generator: cannot write " << path << '\n';
            return 1;
        }
        std::cout << "wrote " << path << '\n';
    }
    // Drawn after the other files, so they stay as they were.
    const SnpFiles snps = Snps(random);
    const std::string vcfPath = folder + "/snps.vcf.gz";
    const std::string sheetPath = folder + "/snps-samples.csv";
    if (!WriteBgzipped(vcfPath, snps.vcf) || !snps.sheet.Write(sheetPath)) {
        std::cerr << "tolmara-example-generator: cannot write " << vcfPath << " or " << sheetPath
                  << '\n';
        return 1;
    }
    std::cout << "wrote " << vcfPath << "\nwrote " << sheetPath << '\n';
    return 0;
}
