// Quantitative trait file: title, number of data sets N, number of traits T,
// T trait name lines, then per data set its number (not used), x, y and the
// values of the T traits. Every trait is standardised over the data sets, so
// the file needs at least two of them.

#include "input/LoaderCommon.h"
#include "input/Loaders.h"

#include <cmath>
#include <vector>

namespace tolmara {

namespace {

// Where a trait's values stand in the file, for a complaint when the trait
// cannot be standardised: its value of the largest magnitude and the first
// one that differs from the first data set's.
struct TraitValuesSeen {
    ListValue largest;
    int largestDataSet = 0;
    double largestMagnitude = -1;
    ListValue firstDiffering;
    int firstDifferingDataSet = -1;
};

std::string TraitValueItem(std::size_t trait, int dataSet) {
    return "the value of trait " + std::to_string(trait + 1) + " of data set " +
           std::to_string(dataSet + 1);
}

// Mean 0 and sample standard deviation 1 per trait, over all data sets. The
// sums run over data sets (outer) and traits (inner); a trait whose standard
// deviation is 0 keeps its values as read. A trait whose mean or deviation
// falls outside the double's range (values beyond about 1e150, differences
// below about 1e-160) would come out all 0 or unchanged without a word, so
// it is refused.
void StandardiseTraits(Table<double>& values, const std::vector<TraitValuesSeen>& seen,
                       const ListDirectedReader& reader) {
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

    for (std::size_t k = 0; k < t; ++k) {
        const TraitValuesSeen& trait = seen[k];
        if (!std::isfinite(mean[k]) || !std::isfinite(deviation[k])) {
            reader.FailFound(trait.largest, TraitValueItem(k, trait.largestDataSet),
                             ", too large a number to standardise the trait");
        }
        if (deviation[k] == 0 && trait.firstDifferingDataSet >= 0) {
            reader.FailFound(trait.firstDiffering, TraitValueItem(k, trait.firstDifferingDataSet),
                             ", too close to the other values of the trait to standardise it");
        }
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
    std::vector<TraitValuesSeen> seen(t);
    for (int i = 0; i < n; ++i) {
        const auto dataSet = [&] { return "data set " + std::to_string(i + 1); };
        reader.ReadValue([&] { return "the number of " + dataSet(); });
        ReadPosition(reader, dataSet, data.PosX[i], data.PosY[i]);
        for (int k = 0; k < t; ++k) {
            ListValue written;
            const double value = reader.ReadNumber([&] { return TraitValueItem(k, i); }, written);
            data.TraitValues(i, k) = value;
            TraitValuesSeen& trait = seen[k];
            if (std::fabs(value) > trait.largestMagnitude) {
                trait.largest = written;
                trait.largestDataSet = i;
                trait.largestMagnitude = std::fabs(value);
            }
            if (trait.firstDifferingDataSet < 0 && value != data.TraitValues(0, k)) {
                trait.firstDiffering = written;
                trait.firstDifferingDataSet = i;
            }
        }
    }
    StandardiseTraits(data.TraitValues, seen, reader);
    NoteUnreadRecords(reader, n, 3 + static_cast<std::size_t>(t), data);
    return data;
}

} // namespace tolmara
