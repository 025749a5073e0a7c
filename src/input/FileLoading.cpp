// Reading a data file from disk into memory and handing it to the loader of
// its kind. Messages name the file as the user gave it.

#include "input/Loaders.h"

#include "input/FileText.h"
#include "input/InputError.h"

namespace tolmara {

DataSetFields LoadMultilocusFile(const std::string& path) {
    return ParseMultilocusFile(ReadWholeFile(path), path);
}

DataSetFields LoadAlleleFrequencyFile(const std::string& path) {
    return ParseAlleleFrequencyFile(ReadWholeFile(path), path);
}

DataSetFields LoadTraitFile(const std::string& path) {
    return ParseTraitFile(ReadWholeFile(path), path);
}

DataSetFields LoadBandFile(const std::string& path) {
    return ParseBandFile(ReadWholeFile(path), path);
}

namespace {

DataSetFields LoadFileOfKind(SampleDataKind kind, const std::string& path) {
    switch (kind) {
    case SampleDataKind::Multilocus:
        return LoadMultilocusFile(path);
    case SampleDataKind::Allel:
        return LoadAlleleFrequencyFile(path);
    case SampleDataKind::Kontinuierlich:
        return LoadTraitFile(path);
    case SampleDataKind::RAPD:
        return LoadBandFile(path);
    case SampleDataKind::None:
        break;
    }
    throw InputError(path + ": no data kind was chosen to read it as");
}

} // namespace

DataSetFields LoadDataFile(SampleDataKind kind, const std::string& path) {
    DataSetFields data = LoadFileOfKind(kind, path);
    data.Source.DataFile = path;
    return data;
}

} // namespace tolmara
