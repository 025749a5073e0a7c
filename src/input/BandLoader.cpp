// RAPD/AFLP band file: title, number of individuals N, number of bands B,
// then per individual its number (not used), x, y and B band values (1
// present, 0 absent, stored as read). The file names no bands: band k is
// "Frag k".

#include "input/LoaderCommon.h"
#include "input/Loaders.h"

namespace tolmara {

DataSetFields ParseBandFile(std::string_view text, const std::string& fileName) {
    ListDirectedReader reader(text, fileName);
    DataSetFields data;
    data.DataKind = SampleDataKind::RAPD;
    data.DataSetName = ReadTitle(reader);

    const std::string individualsItem = "the number of individuals";
    const HeaderCount individuals = ReadCount(reader, individualsItem);
    const int n = AdmitCount(reader, individuals, individualsItem, 3 * individuals.number);
    const std::string bandsItem = "the number of bands";
    const HeaderCount bands = ReadCount(reader, bandsItem);
    // Without individuals nothing in the file stands for a band, so the
    // file's size bounds their number.
    const int b = n == 0 ? AdmitCount(reader, bands, bandsItem, bands.number, reader.TotalBytes())
                         : AdmitCount(reader, bands, bandsItem, n * (3 + bands.number));

    data.SampleCount = n;
    data.TraitCount = b;
    data.LocusSelected.assign(b, 1);
    data.TraitNames.resize(b);
    for (int k = 0; k < b; ++k)
        data.TraitNames[k] = "Frag " + std::to_string(k + 1);

    data.PosX.assign(n, 0.0);
    data.PosY.assign(n, 0.0);
    data.TraitValues = Table<double>(n, b);
    for (int i = 0; i < n; ++i) {
        const auto individual = [&] { return "individual " + std::to_string(i + 1); };
        reader.ReadValue([&] { return "the number of " + individual(); });
        ReadPosition(reader, individual, data.PosX[i], data.PosY[i]);
        for (int k = 0; k < b; ++k) {
            data.TraitValues(i, k) = reader.ReadNumber([&] {
                return "the value of band " + std::to_string(k + 1) + " of " + individual();
            });
        }
    }
    NoteUnreadRecords(reader, n, 3 + static_cast<std::size_t>(b), data);
    return data;
}

} // namespace tolmara
