#pragma once
// The options of tolmara-cli as CLI11 declares them: names, help texts and
// where each value goes, exactly as typed (checked afterwards by the command
// line's checks). The order of the declarations is the order of the help.

#include "cli/CliSettings.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace tolmara::cli {

// Option values exactly as typed; checked and converted after CLI11 has
// sorted the words into options.
struct RawOptions {
    std::string kind;
    std::string measure;
    std::string dataFile;
    std::string coords;
    std::string classes;
    std::string classSize;
    std::string classScheme;
    std::string limits;
    std::string maxDistance;
    std::string boundary;
    bool fileClasses = false;
    std::string permutations;
    bool noPermutation = false;
    std::string confidence;
    std::vector<std::string> skip;
    std::string ploidy;
    std::string minAlleleFreq;
    std::string maxAlleles;
    std::string missing;
    std::string seed;
    std::string threads;
    std::string report;
    std::string csv;
    std::string json;
    std::string plot;
    std::string plotAt;
    std::string summary;
    std::string table;
    std::string correction;
    bool mantel = false;
    bool mantelLog = false;
    bool jackknife = false;
    std::string regressionRange;
    std::string directions;
    std::string bearingWeights;
    bool compass = false;
    bool rCorrected = false;
    std::string bootstrap;
    bool pairs = false;
    bool quiet = false;
    std::string shard;
    std::string partial;
    bool pairBlocks = false;
    std::string format;
    std::string samples;
    std::string matchSamples;
    std::string structureColumns;
    std::string distances;
    std::string exportNative;
    bool samplesSubset = false;
    std::string minMaf;
    std::string maxMissing;
    std::string regions;
};

// Declares every option of a run on `app`, their values going to `raw`.
void DeclareOptions(CLI::App& app, RawOptions& raw);

// "a, b or c": the names of the kinds, or of a kind's measures, as the
// messages list them.
std::string KindNames();
std::string MeasureNames(const KindChoice& kind);

} // namespace tolmara::cli
