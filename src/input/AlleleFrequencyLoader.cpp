// Allele frequency file: title, number of populations N, number of loci L,
// L locus records (name, number of alleles), then for every population and
// every locus one record: the population's number (the same in all its
// records), x, y and the frequencies of the locus's alleles. Each locus gains
// a residual allele that takes up what the listed frequencies leave to 1.

#include "input/LoaderCommon.h"
#include "input/Loaders.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tolmara {

namespace {

// The frequency table is dense (populations x loci x the largest allele count
// plus one), so one locus with many alleles among many loci can ask for far
// more memory than the file's size suggests. Up to this many cells, or 16 per
// byte of the file, are allowed.
constexpr double kFrequencyCellsAlwaysAllowed = 1 << 27;
constexpr double kFrequencyCellsPerFileByte = 16;

// Every record of a population opens with the population's number as its
// first record gives it. A record with more frequencies than its locus
// announces would otherwise shift all later values by one place and load
// without a word; the number is where such a shift first shows. Numbers
// compare as numbers ("6" and "6.0" are the same), anything else as text.
template <class Describe>
void ReadRepeatedNumber(ListDirectedReader& reader, const ListValue& first, Describe&& expected) {
    const ListValue again = reader.ReadValue(expected);
    const auto asNumber = [](const ListValue& value) {
        return value.quoted ? std::nullopt : NumberFromText(value.text);
    };
    const std::optional<double> firstNumber = asNumber(first);
    const std::optional<double> againNumber = asNumber(again);
    const bool same =
        (firstNumber && againNumber) ? *firstNumber == *againNumber : first.text == again.text;
    if (!same)
        reader.FailFound(again, expected());
}

std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

DataSetFields ParseAlleleFrequencyFile(std::string_view text, const std::string& fileName) {
    ListDirectedReader reader(text, fileName);
    DataSetFields data;
    data.DataKind = SampleDataKind::Allel;
    data.DataSetName = ReadTitle(reader);

    const std::string populationsItem = "the number of populations";
    const HeaderCount populations = ReadCount(reader, populationsItem);
    const std::string lociItem = "the number of loci";
    const HeaderCount loci = ReadCount(reader, lociItem);
    // Every population has one record per locus, of at least three values,
    // and every locus record two values; with no loci nothing in the file
    // stands for a population, so the file's size bounds their number.
    const std::size_t bytesAfterCounts = reader.RemainingBytes();
    const int n = loci.number == 0
                      ? AdmitCount(reader, populations, populationsItem, populations.number,
                                   reader.TotalBytes())
                      : AdmitCount(reader, populations, populationsItem, 3 * populations.number);
    const int l = AdmitCount(reader, loci, lociItem, 2 * loci.number + 3.0 * n * loci.number);

    data.SampleCount = n;
    data.LocusCount = l;
    data.LocusSelected.assign(l, 1);
    data.LocusNames.resize(l);
    data.AlleleCount.assign(l, 0);
    double valuesNeeded = 2 * loci.number + 3.0 * n * loci.number;
    int largestAlleleCount = 0;
    for (int j = 0; j < l; ++j) {
        const std::string locus = "locus " + std::to_string(j + 1);
        data.LocusNames[j] =
            std::string(reader.ReadValue([&] { return "the name of " + locus; }).text);
        const std::string allelesItem = "the number of alleles at " + locus;
        const HeaderCount alleles = ReadCount(reader, allelesItem);
        valuesNeeded += n * alleles.number;
        data.AlleleCount[j] =
            AdmitCount(reader, alleles, allelesItem, valuesNeeded, bytesAfterCounts);
        if (data.AlleleCount[j] > largestAlleleCount) {
            largestAlleleCount = data.AlleleCount[j];
            const double cells = static_cast<double>(n) * l * (largestAlleleCount + 1.0);
            if (cells > std::max(kFrequencyCellsAlwaysAllowed,
                                 kFrequencyCellsPerFileByte * reader.TotalBytes())) {
                reader.FailFound(alleles.value, allelesItem,
                                 ", too many for a frequency table of " +
                                     Counted(n, "population", "populations") + " and " +
                                     Counted(l, "locus", "loci"));
            }
        }
    }

    data.PosX.assign(n, 0.0);
    data.PosY.assign(n, 0.0);
    FrequencyTable& freq = data.AlleleFreq;
    freq.populations = n;
    freq.loci = l;
    freq.alleleSlots = static_cast<std::size_t>(largestAlleleCount) + 1;
    freq.cells.assign(freq.populations * freq.loci * freq.alleleSlots, 0.0);
    for (int i = 0; i < n; ++i) {
        const std::string population = "population " + std::to_string(i + 1);
        ListValue number;
        for (int j = 0; j < l; ++j) {
            const std::string locus = "locus " + std::to_string(j + 1);
            const auto inRecord = [&] { return population + " in its record for " + locus; };
            if (j == 0) {
                number = reader.ReadValue([&] { return "the number of " + inRecord(); });
            } else {
                ReadRepeatedNumber(reader, number, [&] {
                    return "the number of " + population + " again (" +
                           ListDirectedReader::QuotedForMessage(number.written) +
                           ") at the start of its record for " + locus;
                });
            }
            // The position of a population's last record is the one kept.
            ReadPosition(reader, inRecord, data.PosX[i], data.PosY[i]);
            const int listed = data.AlleleCount[j];
            double sum = 0;
            for (int a = 0; a < listed; ++a) {
                const auto allele = [&] {
                    return "the frequency of allele " + std::to_string(a + 1) + " at " + locus +
                           " of " + population;
                };
                ListValue written;
                freq(i, j, a) = reader.ReadNumber(allele, written);
                sum += freq(i, j, a);
                if (!std::isfinite(sum)) {
                    reader.FailFound(written, allele(),
                                     ", too large to add to the other frequencies of the locus");
                }
            }
            // The residual allele takes what the listed ones leave to 1; a
            // population without data at the locus (sum 0) gets 0 there too.
            freq(i, j, listed) = sum > 0 ? 1 - sum : 0;
        }
    }
    std::size_t valuesPerPopulation = 0;
    for (int count : data.AlleleCount)
        valuesPerPopulation += 3 + static_cast<std::size_t>(count);
    NoteUnreadRecords(reader, n, valuesPerPopulation, data);
    for (int& count : data.AlleleCount)
        ++count;
    return data;
}

} // namespace tolmara
