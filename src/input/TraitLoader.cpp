// Quantitative trait file: title, number of data sets N, number of traits T,
// T trait name lines, then per data set its number (not used), x, y and the
// values of the T traits. Every trait is standardised over the data sets, so
// the file needs at least two of them.

#include "input/LoaderCommon.h"
#include "input/Loaders.h"

#include <cmath>

namespace tolmara {

namespace {

// Mean 0 and sample standard deviation 1 per trait, over all data sets. The
// sums run over data sets (outer) and traits (inner); a trait whose standard
// deviation is 0 keeps its values as read.
void StandardiseTraits(Table<double>& values) {
    const std::size_t n = values.rows;
    const std::size_t t = values.cols;
    std::vector<double> mean(t, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < t; ++k)
            mean[k] += values(i, k);
    }
    for (std::size_t k = 0; k < t; ++k)
        mean[k] /= static_cast<double>(n);

    std::vector<double> deviation(t, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < t; ++k) {
            const double d = values(i, k) - mean[k];
            deviation[k] += d * d;
        }
    }
    for (std::size_t k = 0; k < t; ++k) {
        deviation[k] = std::sqrt(deviation[k] / static_cast<double>(n - 1));
    }

    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < t; ++k) {
            if (deviation[k] > 0)
                values(i, k) = (values(i, k) - mean[k]) / deviation[k];
        }
    }
}

} // namespace

DataSetFields ParseTraitFile(std::string_view text, const std::string& fileName) {
    ListDirectedReader reader(text, fileName);
    DataSetFields data;
    data.DataKind = SampleDataKind::Kontinuierlich;
    data.DataSetName = ReadTitle(reader);

    const std::string dataSetsItem = "the number of data sets";
    const HeaderCount dataSets = ReadCount(
        reader, dataSetsItem, 2, "a whole number of at least 2, to standardise the traits");
    const int n = AdmitCount(reader, dataSets, dataSetsItem, 3 * dataSets.number);
    const std::string traitsItem = "the number of traits";
    const HeaderCount traits = ReadCount(reader, traitsItem);
    const int t = AdmitCount(reader, traits, traitsItem, traits.number + n * (3 + traits.number));

    data.SampleCount = n;
    data.TraitCount = t;
    data.LocusSelected.assign(t, 1);
    data.TraitNames.resize(t);
    for (int k = 0; k < t; ++k) {
        data.TraitNames[k] =
            reader.ReadLine([&] { return "the name of trait " + std::to_string(k + 1); });
    }

    data.PosX.assign(n, 0.0);
    data.PosY.assign(n, 0.0);
    data.TraitValues = Table<double>(n, t);
    for (int i = 0; i < n; ++i) {
        const auto dataSet = [&] { return "data set " + std::to_string(i + 1); };
        reader.ReadValue([&] { return "the number of " + dataSet(); });
        ReadPosition(reader, dataSet, data.PosX[i], data.PosY[i]);
        for (int k = 0; k < t; ++k) {
            data.TraitValues(i, k) = reader.ReadNumber(
                [&] { return "the value of trait " + std::to_string(k + 1) + " of " + dataSet(); });
        }
    }
    StandardiseTraits(data.TraitValues);
    return data;
}

} // namespace tolmara
