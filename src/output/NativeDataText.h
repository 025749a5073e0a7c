#pragma once
// A loaded data set written as a native data file: the multilocus genotype
// file or the allele frequency file. Loading the text with the loader of its
// kind gives the same data set (positions and frequencies are written with
// the fewest digits that read back to the same double), so an imported data
// set can be kept and shared in the native format and gives the same results.
// Samples are numbered 1..N, as the native formats number them.

#include "workspace/Workspace.h"

#include <string>

namespace tolmara {

// For the Multilocus and Allel kinds; the kind of `data` decides the format.
std::string FormatNativeDataFile(const DataSetFields& data);

} // namespace tolmara
