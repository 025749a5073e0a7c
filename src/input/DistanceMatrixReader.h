#pragma once
// Reading the user's distances between samples: a square matrix as CSV,
// semicolon-, tab- or blank-separated text. Either N rows of N numbers in
// the data's sample order, or a header row of N sample names (optionally
// after one corner cell) and N rows each starting with a sample name; with
// names, rows and columns may come in any order. The matrix must be
// symmetric (equal within 1e-9 relative), with a zero diagonal and no
// negative or missing distance.

#include "workspace/DistanceMatrix.h"

#include <string>
#include <string_view>
#include <vector>

namespace tolmara {

// `sampleNames` are the data's samples in data order: the ids of an
// imported file, or "1".."N" for a native one. Throws InputError naming the
// file, the line and the rule on any fault.
DistanceMatrix ReadDistanceMatrix(const std::string& path,
                                  const std::vector<std::string>& sampleNames);
DistanceMatrix ParseDistanceMatrix(std::string_view text, const std::string& fileName,
                                   const std::vector<std::string>& sampleNames);

// The names a distance matrix uses for the samples of a data set: the ids
// of an import, else the sample numbers 1..N.
std::vector<std::string> MatrixSampleNames(const std::vector<std::string>& importedNames,
                                           int sampleCount);

} // namespace tolmara
