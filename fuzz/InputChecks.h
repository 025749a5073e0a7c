#pragma once
// What must hold for any bytes given to the list-directed reader or to a
// data file loader, whoever wrote them: the fuzz targets and the corpus
// replay test ask the same questions through these functions.
//
// A load either returns a data set whose sizes agree with its counts and
// whose numbers are all finite, or throws InputError with a message of the
// form "NAME, line N: expected ..., found ..." (N a line of the file) or one
// of the file-level forms "NAME: cannot be opened: ..." and "NAME: cannot be
// read: ...". Messages are printable ASCII, whatever bytes the file held.
//
// Each check returns "" when all holds, otherwise what went wrong.

#include "input/Importers.h"
#include "workspace/Workspace.h"

#include <functional>
#include <string>
#include <string_view>

namespace tolmara::fuzz {

// Parses text already in memory with the loader of `kind`.
DataSetFields ParseDataText(SampleDataKind kind, std::string_view text,
                            const std::string& fileName);

// Runs `load` (a loader given `text` under the name `fileName`) and checks
// what it returned or threw.
std::string CheckLoad(const std::function<DataSetFields()>& load, SampleDataKind kind,
                      std::string_view text, const std::string& fileName);

// CheckLoad on ParseDataText.
std::string CheckParse(SampleDataKind kind, std::string_view text, const std::string& fileName);

// Reads the text as values, as lines, and in a mix of both that the text
// itself chooses, checking every value and line the reader hands out, and
// the number form of every value.
std::string CheckListReader(std::string_view text);

// Reads the text as a file of `format` (not Native), imports it as
// genotypes and as frequencies with a sheet that places every sample, and
// reads it as a sample sheet and through the format recognition: each
// returns a consistent data set or throws an InputError naming the file
// (and a line of it when the fault has one), in printable ASCII.
std::string CheckImport(DataFileFormat format, std::string_view text, const std::string& fileName);

inline constexpr DataFileFormat kImportFormats[] = {
    DataFileFormat::Genepop, DataFileFormat::Genalex,   DataFileFormat::Spagedi,
    DataFileFormat::Fstat,   DataFileFormat::Structure, DataFileFormat::Genetix};

// The four kinds a data file can be read as.
inline constexpr SampleDataKind kLoadableKinds[] = {
    SampleDataKind::Multilocus, SampleDataKind::Allel, SampleDataKind::Kontinuierlich,
    SampleDataKind::RAPD};

} // namespace tolmara::fuzz
