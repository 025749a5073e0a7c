/*
 * Turns the genotypes one reader filled into a data set of the program. BuildImportedDataSet
 * checks that samples and loci exist and settles the co-ordinate kind. It then takes positions and
 * population names from a sheet of populations, from a sample sheet, or from the file alone. Next
 * it recodes the alleles in place to 1..k per locus; the pooled branch relies on that to index its
 * counts by code minus one. Either one genotype per sample is copied, or each population's typed
 * alleles become frequencies. The summary lines are worded last, after every check that can throw.
 */
#include "input/GenotypeImport.h"

#include "input/InputError.h"
#include "input/ListDirectedReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace tolmara {

namespace {

constexpr double kPlanar = 1;
constexpr double kGeographic = 2;
constexpr double kDegree = 3.14159265358979323846 / 180;
// Together with kFrequencyCellsPerGenotype, this bounds the dense frequency table: any size up to
// this many cells passes, and a larger table passes only within 16 cells per sample and locus.
constexpr double kFrequencyCellsAlwaysAllowed = 1 << 27;
constexpr double kFrequencyCellsPerGenotype = 16;

std::string Quoted(std::string_view text) {
    return ListDirectedReader::QuotedForMessage(text);
}

// Any kind other than kPlanar is worded as geographic.
std::string CoordWords(double coordKind) {
    return coordKind == kPlanar ? "planar positions" : "geographic positions (longitude, latitude)";
}

// The co-ordinate type of the run: the sheet's columns, the file's own
// statement and the user's choice must agree.
double ResolveCoordKind(const ImportedGenotypes& genotypes, const ImportChoices& choices) {
    // Sheet positions win outright. The file's own kind is checked against them only when the file
    // also gave positions, so a file whose statement goes unused is not refused.
    const SampleSheet* sheet = choices.sheet;
    const bool sheetPositions = sheet != nullptr && sheet->positions != SheetPositionKind::None;
    if (sheetPositions) {
        const double kind = CoordKindForSheet(*sheet, choices.coordKind);
        if (genotypes.hasPositions && genotypes.coordKind && *genotypes.coordKind != kind) {
            throw InputError(genotypes.fileName + ": the file gives " +
                             CoordWords(*genotypes.coordKind) + " but the sheet " +
                             sheet->fileName + " gives " + CoordWords(kind));
        }
        return kind;
    }
    if (genotypes.coordKind) {
        // Only planar against not planar is compared, so any two non-planar values count as
        // agreeing.
        if (choices.coordKind &&
            (*choices.coordKind == kPlanar) != (*genotypes.coordKind == kPlanar)) {
            throw InputError(genotypes.fileName + ": the file gives " +
                             CoordWords(*genotypes.coordKind) + " but " +
                             (*choices.coordKind == kPlanar ? "planar" : "geographic") +
                             " co-ordinates were chosen");
        }
        return *genotypes.coordKind;
    }
    // With neither the sheet nor the file saying, the user's choice decides, else planar.
    return choices.coordKind.value_or(kPlanar);
}

// Population names: the file's own, else the sheet's pop column of the
// population's samples, else "Pop 1", "Pop 2", ...
std::vector<std::string> PopulationNames(const ImportedGenotypes& genotypes,
                                         const SheetMatch* match, std::vector<std::string>& notes) {
    // The result has one name per entry of the file's population list, so its size is the number
    // of populations used everywhere after this. A name the file gives is kept as it is.
    std::vector<std::string> names = genotypes.populationNames;
    for (std::size_t p = 0; p < names.size(); ++p) {
        if (!names[p].empty())
            continue;
        if (match != nullptr) {
            for (std::size_t i = 0; i < genotypes.samples.size(); ++i) {
                const SampleSheetRow* row = match->rowOfSample[i];
                // Samples of other populations, samples without a sheet row and rows with an empty
                // pop cell are passed over.
                if (genotypes.populationOfSample[i] != static_cast<int>(p) || row == nullptr ||
                    row->population.empty()) {
                    continue;
                }
                if (names[p].empty()) {
                    names[p] = row->population;
                } else if (names[p] != row->population) {
                    notes.push_back("population " + std::to_string(p + 1) + " named " +
                                    Quoted(names[p]) + " after its first sample; the sheet puts " +
                                    Quoted(genotypes.samples[i].id) + " in " +
                                    Quoted(row->population));
                    break;
                }
            }
        }
        // For example, an unnamed third population that no sheet row names becomes "Pop 3".
        if (names[p].empty())
            names[p] = "Pop " + std::to_string(p + 1);
    }
    return names;
}

struct Recoding {
    // Sorted and free of duplicates, so new code a stands for codes[a - 1], and lower_bound below
    // finds each original code's position.
    std::vector<std::vector<int>> codes; // [locus] original codes, ascending
    // Counts only loci whose codes were not already 1..k in order; the sizes {1,2,3} are left as
    // they are, but {1,3} counts because 3 becomes 2.
    int recodedLoci = 0;
};

Recoding RecodeAlleles(ImportedGenotypes& genotypes) {
    const std::size_t n = genotypes.samples.size();
    const std::size_t loci = genotypes.locusNames.size();
    Recoding recoding;
    recoding.codes.resize(loci);
    for (std::size_t l = 0; l < loci; ++l) {
        std::vector<int>& codes = recoding.codes[l];
        for (std::size_t i = 0; i < n; ++i) {
            for (const int code : {genotypes.allele1(i, l), genotypes.allele2(i, l)}) {
                // Missing alleles stay kMissingAllele and take no number. A locus where no sample
                // is typed ends with an empty code list.
                if (code != kMissingAllele)
                    codes.push_back(code);
            }
        }
        std::sort(codes.begin(), codes.end());
        // For example, the codes 152, 148, 156 and 148 give {148, 152, 156}.
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        bool changed = false;
        for (std::size_t a = 0; a < codes.size(); ++a)
            changed = changed || codes[a] != static_cast<int>(a + 1);
        if (changed)
            ++recoding.recodedLoci;
        // Both copies are recoded against the same list, so an allele keeps one number whichever
        // copy it sits in.
        for (Table<int>* alleles : {&genotypes.allele1, &genotypes.allele2}) {
            for (std::size_t i = 0; i < n; ++i) {
                int& code = (*alleles)(i, l);
                if (code != kMissingAllele) {
                    // lower_bound finds the code's index, because every non-missing code is in the
                    // list: with {148, 152, 156}, 152 sits at index 1 and becomes 2.
                    code = static_cast<int>(std::lower_bound(codes.begin(), codes.end(), code) -
                                            codes.begin() + 1);
                }
            }
        }
    }
    return recoding;
}

// The mean position of the samples of a population: planar the arithmetic
// mean; geographic the direction of the mean of their unit vectors, so that
// samples on both sides of the 180th meridian average near it, not near 0.
void MeanPosition(const std::vector<std::size_t>& members, const std::vector<double>& posX,
                  const std::vector<double>& posY, double coordKind, double& x, double& y) {
    // The callers pass a population only after checking that it has samples, so count is never
    // zero here.
    const double count = static_cast<double>(members.size());
    if (coordKind == kPlanar) {
        double sumX = 0;
        double sumY = 0;
        for (const std::size_t i : members) {
            sumX += posX[i];
            sumY += posY[i];
        }
        x = sumX / count;
        y = sumY / count;
        return;
    }
    double vx = 0;
    double vy = 0;
    double vz = 0;
    for (const std::size_t i : members) {
        // Longitude and latitude are in degrees; each sample adds its point on the unit sphere to
        // the sum.
        const double lon = posX[i] * kDegree;
        const double lat = posY[i] * kDegree;
        vx += std::cos(lat) * std::cos(lon);
        vy += std::cos(lat) * std::sin(lon);
        vz += std::sin(lat);
    }
    // atan2 needs no normalising of the sum. For example, longitudes 179 and -179 on the equator
    // sum to a vector pointing at 180 and give a mean of 180 or -180, not 0.
    x = std::atan2(vy, vx) / kDegree;
    y = std::atan2(vz, std::hypot(vx, vy)) / kDegree;
}

// What the sheet gave: the match of the samples to its rows, the names of
// the populations and, for a sheet of populations, each one's row.
struct SheetUse {
    // Empty for a sheet of populations, whose rows are matched to populations rather than samples.
    std::optional<SheetMatch> match;
    std::vector<std::string> populationNames;
    std::vector<const SampleSheetRow*> populationRows; // a sheet of populations only
};

SheetUse PlaceSamplesFromSheet(ImportedGenotypes& genotypes, const ImportChoices& choices,
                               std::vector<std::string>& notes) {
    const std::string& file = genotypes.fileName;
    const SampleSheet& sheet = *choices.sheet;
    SheetUse use;
    if (sheet.form == SheetForm::SamplesInOrder) {
        // Samples matched by position in the file, not by id; their population names are still
        // looked up through the match.
        use.match = MatchSamplesInOrder(sheet, genotypes.samples, file);
        use.populationNames = PopulationNames(genotypes, &*use.match, notes);
    } else {
        // Population rows count as used only when the data are pooled; the
        // names they are looked up by come from the file or the sheet.
        use.match = MatchSamplesToSheet(sheet, genotypes.samples, file);
        // The names have to exist before the pooled match is redone with them, so matching runs
        // twice in that case.
        use.populationNames = PopulationNames(genotypes, &*use.match, notes);
        if (choices.kind == SampleDataKind::Allel)
            use.match = MatchSamplesToSheet(sheet, genotypes.samples, file, use.populationNames);
    }
    if (sheet.positions != SheetPositionKind::None) {
        int replaced = 0;
        // The sheet's position replaces the file's where they differ; replaced counts those
        // samples for the note.
        PlaceSamples(sheet, *use.match, genotypes.samples, file, genotypes.hasPositions,
                     genotypes.posX, genotypes.posY, &replaced);
        if (genotypes.hasPositions && replaced > 0) {
            notes.push_back("positions of the sheet " + sheet.fileName +
                            " differ from the file's for " + std::to_string(replaced) +
                            " samples; the sheet's were taken");
        }
    } else if (!genotypes.hasPositions) {
        // Without sheet positions the file's own must serve, and every sample needs one.
        throw InputError(file + ": the file gives no positions and the sheet " + sheet.fileName +
                         " has no position columns (x and y, or lon and lat)");
    }
    return use;
}

// The id of the last sample of population p, which Genepop takes for the
// population's name.
std::string LastSampleOf(const ImportedGenotypes& genotypes, std::size_t p) {
    // Later samples overwrite earlier ones, so the id of the last sample in file order remains.
    // The result is empty if the population has no sample.
    std::string id;
    for (std::size_t i = 0; i < genotypes.samples.size(); ++i) {
        if (genotypes.populationOfSample[i] == static_cast<int>(p))
            id = genotypes.samples[i].id;
    }
    return id;
}

// A sheet of populations: each population of the file finds its row by its
// name or, where the file names none, by the id of its last sample or its
// number in the file (1, 2, ...), and is then named after the row.
SheetUse PlacePopulations(ImportedGenotypes& genotypes, const ImportChoices& choices,
                          std::vector<std::string>& notes) {
    const std::string& file = genotypes.fileName;
    const SampleSheet& sheet = *choices.sheet;
    // Positions given per population can place only pooled data, so the multilocus kind is refused
    // here, before any lookup.
    if (choices.kind != SampleDataKind::Allel) {
        throw InputError(sheet.fileName +
                         ": the sheet gives positions of populations (columns pop and x, y or "
                         "lon, lat, no id column); it serves allele frequencies pooled per "
                         "population, and the positions of samples need a sheet with an id "
                         "column");
    }
    SheetUse use;
    // No match is passed, so an unnamed population is called "Pop n" here; that name is tried
    // first, before the other lookups below.
    use.populationNames = PopulationNames(genotypes, nullptr, notes);
    std::vector<char> used(sheet.rows.size(), 0);
    for (std::size_t p = 0; p < use.populationNames.size(); ++p) {
        const bool unnamed =
            p >= genotypes.populationNames.size() || genotypes.populationNames[p].empty();
        const SampleSheetRow* row = sheet.Find(use.populationNames[p]);
        if (row == nullptr && unnamed) {
            // For an unnamed population a row is tried by the last sample's id, then by its number
            // in the file, and the population takes the row's id as its name.
            row = sheet.Find(LastSampleOf(genotypes, p));
            if (row == nullptr)
                row = sheet.Find(std::to_string(p + 1));
            if (row != nullptr)
                use.populationNames[p] = row->id;
        }
        if (row == nullptr || !row->hasPosition) {
            throw InputError(file + ": population " + Quoted(use.populationNames[p]) + " (number " +
                             std::to_string(p + 1) + " in the file) has " +
                             (row == nullptr ? "no row" : "no position") + " in the sheet " +
                             sheet.fileName +
                             "; a sheet of populations gives each population's position, its "
                             "row found by the population's name, its last sample's id or its "
                             "number");
        }
        // The index comes from the row's address, which holds because Find returns a pointer into
        // sheet.rows.
        used[static_cast<std::size_t>(row - sheet.rows.data())] = 1;
        use.populationRows.push_back(row);
    }
    std::vector<std::string> unused;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
        if (!used[r])
            unused.push_back(sheet.rows[r].id);
    }
    if (!unused.empty()) {
        notes.push_back(std::to_string(unused.size()) +
                        " sheet rows without a population in the data: " + FirstFewNames(unused));
    }
    // The samples themselves have no positions; the populations' rows give
    // them.
    genotypes.posX.assign(genotypes.samples.size(), 0.0);
    genotypes.posY.assign(genotypes.samples.size(), 0.0);
    return use;
}

// The row that places population p: its row of a sheet of populations, or
// a row of a sample sheet whose id is the population's name.
const SampleSheetRow* PopulationRow(const SheetUse& use, const SampleSheet* sheet, std::size_t p) {
    // A sheet of populations has one row per population, index p.
    if (!use.populationRows.empty())
        return use.populationRows[p];
    // Only a sheet matched by id can also give a population's position through a row whose id is
    // the population's name; a sheet matched by order cannot.
    if (sheet == nullptr || sheet->form != SheetForm::Samples)
        return nullptr;
    return sheet->Find(use.populationNames[p]);
}

std::string Percent(double share) {
    char text[32];
    // For example, a share of 0.0834 prints as "8.3 %"; the buffer is far larger than any such
    // text.
    std::snprintf(text, sizeof text, "%.1f %%", 100 * share);
    return text;
}

} // namespace

ImportedDataSet BuildImportedDataSet(ImportedGenotypes&& genotypes, const ImportChoices& choices) {
    const std::string& file = genotypes.fileName;
    const std::size_t n = genotypes.samples.size();
    const std::size_t loci = genotypes.locusNames.size();
    // These checks run before anything is built, and the division by n * loci in the summary
    // depends on both counts being non-zero.
    if (n == 0)
        throw InputError(file + ": the file holds no samples");
    if (loci == 0)
        throw InputError(file + ": the file holds no loci");
    // Asking to apply classes that the file never gave is an error rather than a silent no-op.
    if (choices.applyFileClasses && !genotypes.fileClasses) {
        throw InputError(file + ": the file gives no distance classes to apply (only a SPAGeDi "
                                "file whose second line is not 0 gives them)");
    }

    ImportedDataSet result;
    std::vector<std::string>& summary = result.summary;
    std::vector<std::string> notes;
    // Settled before placement, because the mean positions of the pooled branch depend on the
    // kind.
    result.coordKind = ResolveCoordKind(genotypes, choices);
    result.ploidy = genotypes.ploidy;

    SheetUse sheetUse;
    // The sheet's form picks the branch: rows of populations, rows of samples, or no sheet, where
    // the file must carry the positions itself.
    if (choices.sheet != nullptr && choices.sheet->form == SheetForm::Populations) {
        sheetUse = PlacePopulations(genotypes, choices, notes);
    } else if (choices.sheet != nullptr) {
        sheetUse = PlaceSamplesFromSheet(genotypes, choices, notes);
    } else {
        sheetUse.populationNames = PopulationNames(genotypes, nullptr, notes);
        if (!genotypes.hasPositions) {
            throw InputError(file + ": the file gives no positions; a sample sheet with the "
                                    "columns id and x, y (or lon, lat) has to go with it");
        }
    }
    const std::optional<SheetMatch>& match = sheetUse.match;
    const std::vector<std::string>& populationNames = sheetUse.populationNames;

    // Runs after placement, which reads only ids and populations. It changes the genotypes in
    // place, so everything below sees the codes 1..k.
    const Recoding recoding = RecodeAlleles(genotypes);
    const std::size_t populations = populationNames.size();

    DataSetFields& data = result.data;
    data.DataSetName = genotypes.title;
    data.LocusCount = static_cast<int>(loci);
    data.LocusNames = genotypes.locusNames;
    data.LocusSelected.assign(loci, 1);
    data.Origin.SourceFormat = genotypes.formatName;
    // The original codes are kept as text in ascending order, so new code a maps back to
    // AlleleCodes[l][a - 1].
    data.Origin.AlleleCodes.resize(loci);
    std::vector<std::string> leftOut;
    for (std::size_t l = 0; l < loci; ++l) {
        for (const int code : recoding.codes[l])
            data.Origin.AlleleCodes[l].push_back(std::to_string(code));
        // A locus with no typed allele anywhere is deselected here; its frequencies below are all
        // NaN, and it is not recorded as untyped.
        if (recoding.codes[l].empty()) {
            data.LocusSelected[l] = 0;
            leftOut.push_back("locus " + Quoted(genotypes.locusNames[l]) +
                              " left out: no sample is typed at it");
        }
    }

    std::size_t missingGenotypes = 0;
    std::size_t partialGenotypes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t l = 0; l < loci; ++l) {
            // Counts the copies present at a sample and locus: 0 is a missing genotype and 1 a
            // partial one. With ploidy 1 the second copy repeats the first, so the result is 0 or
            // 2.
            const int typed = (genotypes.allele1(i, l) != kMissingAllele) +
                              (genotypes.allele2(i, l) != kMissingAllele);
            missingGenotypes += typed == 0;
            partialGenotypes += typed == 1;
        }
    }

    if (choices.kind == SampleDataKind::Allel) {
        data.DataKind = SampleDataKind::Allel;
        std::vector<std::vector<std::size_t>> members(populations);
        for (std::size_t i = 0; i < n; ++i)
            members[static_cast<std::size_t>(genotypes.populationOfSample[i])].push_back(i);
        data.SampleCount = static_cast<int>(populations);
        data.PosX.assign(populations, 0.0);
        data.PosY.assign(populations, 0.0);
        for (std::size_t p = 0; p < populations; ++p) {
            if (members[p].empty()) {
                throw InputError(file + ": population " + Quoted(populationNames[p]) +
                                 " has no samples");
            }
            const SampleSheetRow* own = PopulationRow(sheetUse, choices.sheet, p);
            // A sheet row with a position wins; otherwise the mean of the members' positions is
            // taken, planar or on the sphere according to the resolved kind.
            if (own != nullptr && own->hasPosition) {
                data.PosX[p] = own->x;
                data.PosY[p] = own->y;
            } else {
                MeanPosition(members[p], genotypes.posX, genotypes.posY, result.coordKind,
                             data.PosX[p], data.PosY[p]);
            }
        }
        // As the allele frequency file gives them: all alleles but the last
        // listed, and the last one as the residual that takes up what the
        // listed ones leave to 1, computed the same way, so that the data set
        // written as a frequency file loads back to the same numbers.
        std::vector<int> listed(loci);
        std::size_t largestListed = 0;
        for (std::size_t l = 0; l < loci; ++l) {
            const int k = static_cast<int>(recoding.codes[l].size());
            // With k alleles, k - 1 are listed and one slot is the residual. For example, k = 4
            // gives listed 3 and AlleleCount 4, and k = 1 gives listed 1 and AlleleCount 2.
            listed[l] = k >= 2 ? k - 1 : k;
            largestListed = std::max(largestListed, static_cast<std::size_t>(listed[l]));
        }
        // The table is dense: many populations and loci with many alleles
        // each could ask for far more memory than the genotypes hold.
        const double cells = static_cast<double>(populations) * static_cast<double>(loci) *
                             static_cast<double>(largestListed + 1);
        // The products are taken in double so that they cannot overflow size_t before the
        // comparison.
        if (cells > std::max(kFrequencyCellsAlwaysAllowed,
                             kFrequencyCellsPerGenotype * static_cast<double>(n * loci))) {
            throw InputError(file + ": too many alleles for a frequency table of " +
                             std::to_string(populations) + " populations and " +
                             std::to_string(loci) + " loci (up to " +
                             std::to_string(largestListed + 1) + " alleles at one locus)");
        }
        FrequencyTable& freq = data.AlleleFreq;
        freq.populations = populations;
        freq.loci = loci;
        // Sized for the locus with the most alleles; the slots a smaller locus does not use stay
        // 0.
        freq.alleleSlots = largestListed + 1;
        freq.cells.assign(populations * loci * freq.alleleSlots, 0.0);
        data.AlleleCount.resize(loci);
        result.untypedPopulation.assign(loci, -1);
        // Haploid data count one copy per sample, because the second copy only repeats the first.
        const int copies = genotypes.ploidy == 1 ? 1 : 2;
        for (std::size_t l = 0; l < loci; ++l) {
            data.AlleleCount[l] = listed[l] + 1;
            std::vector<double> counts(recoding.codes[l].size(), 0.0);
            for (std::size_t p = 0; p < populations; ++p) {
                std::fill(counts.begin(), counts.end(), 0.0);
                double typed = 0;
                for (const std::size_t i : members[p]) {
                    const int alleles[] = {genotypes.allele1(i, l), genotypes.allele2(i, l)};
                    for (int c = 0; c < copies; ++c) {
                        if (alleles[c] != kMissingAllele) {
                            // Allele numbers are 1..k after recoding, so the count index is the
                            // number minus one.
                            counts[static_cast<std::size_t>(alleles[c] - 1)] += 1;
                            typed += 1;
                        }
                    }
                }
                if (typed == 0) {
                    // Unknown, not 0: the locus is left out of the pooled
                    // analysis (LeaveOutLociOfUnknownFrequency).
                    if (data.LocusSelected[l] != 0 && result.untypedPopulation[l] < 0)
                        result.untypedPopulation[l] = static_cast<int>(p);
                    for (int a = 0; a <= listed[l]; ++a)
                        freq(p, l, a) = std::nan("");
                    continue;
                }
                double sum = 0;
                for (int a = 0; a < listed[l]; ++a) {
                    // For example, with k = 3, counts {2, 1, 1} and 4 typed copies, the slots get
                    // 0.5 and 0.25, and the residual slot gets 1 - 0.75 = 0.25.
                    freq(p, l, a) = counts[static_cast<std::size_t>(a)] / typed;
                    sum += freq(p, l, a);
                }
                freq(p, l, listed[l]) = sum > 0 ? 1 - sum : 0;
            }
        }
        // In pooled data each population is one sample of the data set, so the sample names are
        // the population names.
        data.Origin.SampleNames = populationNames;
    } else {
        data.DataKind = SampleDataKind::Multilocus;
        data.SampleCount = static_cast<int>(n);
        data.PosX = genotypes.posX;
        data.PosY = genotypes.posY;
        data.Allele1 = Table<double>(n, loci);
        data.Allele2 = Table<double>(n, loci);
        // Both tables are n by loci in the same layout, so their cells correspond one to one;
        // missing alleles carry over as -1.
        for (std::size_t c = 0; c < genotypes.allele1.cells.size(); ++c) {
            data.Allele1.cells[c] = genotypes.allele1.cells[c];
            data.Allele2.cells[c] = genotypes.allele2.cells[c];
        }
        for (const SampleKey& sample : genotypes.samples)
            data.Origin.SampleNames.push_back(sample.id);
    }

    // The order of the summary is fixed: counts first, then recoding and matching, then sheet and
    // pooling lines, left-out loci, classes, the reader's notes and this function's notes.
    summary.push_back("imported " + file + " (" + genotypes.formatName + ")");
    summary.push_back("samples: " + std::to_string(n));
    summary.push_back("loci: " + std::to_string(loci));
    summary.push_back("populations: " + std::to_string(populations));
    summary.push_back(
        "missing genotypes: " +
        Percent(static_cast<double>(missingGenotypes) / static_cast<double>(n * loci)) +
        (partialGenotypes > 0
             ? " (and " + std::to_string(partialGenotypes) + " genotypes with one allele missing)"
             : std::string()));
    summary.push_back("recoded loci: " + std::to_string(recoding.recodedLoci) + " of " +
                      std::to_string(loci) +
                      " (alleles numbered 1..k in ascending order of "
                      "their codes)");
    if (match) {
        for (std::string& line : MatchSummaryLines(*choices.sheet, *match))
            summary.push_back(std::move(line));
    }
    if (!sheetUse.populationRows.empty()) {
        summary.push_back("positions of the " + std::to_string(populations) +
                          " populations from the sheet " + choices.sheet->fileName +
                          " (one row per population)");
    }
    if (choices.kind == SampleDataKind::Allel) {
        summary.push_back("pooled into the allele frequencies of " + std::to_string(populations) +
                          " populations");
    }
    for (std::string& line : leftOut)
        summary.push_back(std::move(line));
    if (genotypes.fileClasses) {
        summary.push_back(genotypes.fileClasses->wording +
                          (choices.applyFileClasses
                               ? " are applied"
                               : " were read but not applied: the run uses its own classes"));
    }
    for (std::string& line : genotypes.notes)
        summary.push_back(std::move(line));
    for (std::string& line : notes)
        summary.push_back(std::move(line));
    // Moved only after its wording has gone into the summary.
    result.fileClasses = std::move(genotypes.fileClasses);
    return result;
}

} // namespace tolmara
