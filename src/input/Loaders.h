#pragma once
// The four data file readers. Each reads a whole file into a new
// DataSetFields and returns it only when everything was read; any mismatch
// with the format throws InputError, so the caller's Workspace never sees a
// half-read file. Install the result with InstallDataSet.
//
// The Parse* variants read text already in memory; fileName is used only in
// messages.

#include "workspace/Workspace.h"

#include <string>
#include <string_view>

namespace tolmara {

DataSetFields ParseMultilocusFile(std::string_view text, const std::string& fileName);
DataSetFields ParseAlleleFrequencyFile(std::string_view text, const std::string& fileName);
DataSetFields ParseTraitFile(std::string_view text, const std::string& fileName);
DataSetFields ParseBandFile(std::string_view text, const std::string& fileName);

DataSetFields LoadMultilocusFile(const std::string& path);
DataSetFields LoadAlleleFrequencyFile(const std::string& path);
DataSetFields LoadTraitFile(const std::string& path);
DataSetFields LoadBandFile(const std::string& path);

// Loads by kind: the batch tool and the desktop program share this.
DataSetFields LoadDataFile(SampleDataKind kind, const std::string& path);

} // namespace tolmara
