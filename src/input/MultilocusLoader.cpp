// Multilocus genotype file: title, number of individuals N, number of loci L,
// L locus name lines, then per individual its number (not used), x, y and
// two alleles per locus.

#include "input/LoaderCommon.h"
#include "input/Loaders.h"

namespace tolmara {

DataSetFields ParseMultilocusFile(std::string_view text, const std::string& fileName) {
    ListDirectedReader reader(text, fileName);
    DataSetFields data;
    data.DataKind = SampleDataKind::Multilocus;
    data.DataSetName = ReadTitle(reader);

    const std::string individualsItem = "the number of individuals";
    const HeaderCount individuals = ReadCount(reader, individualsItem);
    // Each individual needs at least its number, x and y, so 10 individuals need 30 bytes left.
    const int n = AdmitCount(reader, individuals, individualsItem, 3 * individuals.number);
    const std::string lociItem = "the number of loci";
    const HeaderCount loci = ReadCount(reader, lociItem);
    // loci.number is a double, so the sum is in double: n = 10, L = 4 gives 4 + 10 * 11 = 114.
    const int l = AdmitCount(reader, loci, lociItem, loci.number + n * (3 + 2 * loci.number));

    data.SampleCount = n;
    data.LocusCount = l;
    // Every locus starts selected.
    data.LocusSelected.assign(l, 1);
    data.LocusNames.resize(l);
    for (int j = 0; j < l; ++j) {
        data.LocusNames[j] =
            reader.ReadLine([&] { return "the name of locus " + std::to_string(j + 1); });
    }

    data.PosX.assign(n, 0.0);
    data.PosY.assign(n, 0.0);
    data.Allele1 = Table<double>(n, l);
    data.Allele2 = Table<double>(n, l);
    for (int i = 0; i < n; ++i) {
        const auto individual = [&] { return "individual " + std::to_string(i + 1); };
        // The individual's number is read and discarded, so any value is accepted there.
        reader.ReadValue([&] { return "the number of " + individual(); });
        ReadPosition(reader, individual, data.PosX[i], data.PosY[i]);
        for (int j = 0; j < l; ++j) {
            const auto atLocus = [&] {
                return " allele at locus " + std::to_string(j + 1) + " of " + individual();
            };
            data.Allele1(i, j) = reader.ReadNumber([&] { return "the first" + atLocus(); });
            data.Allele2(i, j) = reader.ReadNumber([&] { return "the second" + atLocus(); });
        }
    }
    // Values after the N records are counted in records of 3 + 2L values, matching the check
    // above.
    NoteUnreadRecords(reader, n, 3 + 2 * static_cast<std::size_t>(l), data);
    return data;
}

} // namespace tolmara
