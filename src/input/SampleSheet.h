#pragma once
// A sample sheet: the table of samples that goes with a data file of another
// program, giving each sample's position and population. It is a CSV,
// semicolon- or tab-separated file with a header line; its columns are found
// by name, in any case and order, with the usual aliases:
//   id          id, name, sample, individual, ind   (required, see below)
//   population  pop, population, site               (optional)
//   planar      x, y                                (optional)
//   geographic  lon, long, longitude, lat, latitude (optional; decimal degrees)
// Other columns are ignored. Samples are matched to the data by id, not by
// row order, unless the user asks for order (SheetForm::SamplesInOrder): ids
// are compared exactly, after blanks around them are removed.
//
// Rules a sheet is held to (each fault is an InputError naming the sheet,
// the line and, where it helps, the column):
// - one column per role; x with y, lon with lat; planar or geographic, not
//   both;
// - ids are present and unique (in a sheet in file order present only);
// - a sheet without an id column is either in file order (the user's
//   choice) or, with pop and position columns, a sheet of populations
//   (SheetForm), whose population names are unique;
// - a position is two numbers (a period as decimal point) or two empty
//   cells; latitude lies in -90..90 and longitude in -180..180.
// A row without a position is accepted; a sample of the data that needs a
// position from it is refused when matched (PlaceSamples).
//
// Use: ParseSampleSheet/LoadSampleSheet, then CoordKindForSheet for the
// co-ordinate type, MatchSamplesToSheet with the ids of the data, and
// PlaceSamples to set the positions. MatchSummaryLines words the outcome for
// the import summary.

#include "input/InputError.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmara {

enum class SheetPositionKind { None, Planar, Geographic };

// What the rows of a sheet are:
// - Samples: one row per sample, matched by id (the usual sheet);
// - SamplesInOrder: one row per sample in the data file's order (the user
//   asked for matching by order); an id column is optional and its ids
//   need only be present, not unique;
// - Populations: one row per population (columns pop and x, y or lon, lat,
//   no id column), for data pooled per population; the population name is
//   the row's key (`id`).
enum class SheetForm { Samples, SamplesInOrder, Populations };

// Ids repeated in the data file, which matching by id cannot tell apart:
// the front ends propose matching by order.
class RepeatedSampleIdError : public InputError {
  public:
    using InputError::InputError;
};

struct SampleSheetRow {
    std::string id;
    std::string population; // empty without a population column or value
    bool hasPosition = false;
    double x = 0; // x, or longitude in decimal degrees
    double y = 0; // y, or latitude in decimal degrees
    int line = 0;
};

struct SampleSheet {
    std::string fileName; // as the user gave it, for messages
    SheetPositionKind positions = SheetPositionKind::None;
    SheetForm form = SheetForm::Samples;
    bool hasPopulationColumn = false;
    std::vector<SampleSheetRow> rows;

    // The row of a sample id, or nullptr.
    const SampleSheetRow* Find(std::string_view id) const;

    // Filled by the parser: row index by id.
    std::map<std::string, std::size_t, std::less<>> rowById;
};

// With `rowsInFileOrder` the rows are the samples in the data file's order
// (SamplesInOrder); otherwise a sheet with an id column is a Samples sheet
// and one without it, but with pop and position columns, a Populations one.
SampleSheet ParseSampleSheet(std::string_view text, const std::string& fileName,
                             bool rowsInFileOrder = false);
SampleSheet LoadSampleSheet(const std::string& path, bool rowsInFileOrder = false);

// The co-ordinate type of a run that takes its positions from the sheet:
// 1 planar, 2 geographic. `chosen` is the user's explicit choice, if any; a
// sheet with lon/lat makes the run geographic unless the user chose, and an
// explicit choice that contradicts the sheet's columns is an InputError.
double CoordKindForSheet(const SampleSheet& sheet, std::optional<double> chosen);

// A sample of the data file as the matching sees it. `line` is where the
// data file names it (0 when the format has no such line).
struct SampleKey {
    std::string id;
    int line = 0;
};

struct SheetMatch {
    std::vector<const SampleSheetRow*> rowOfSample;       // per sample; nullptr: no row
    std::vector<std::string> samplesWithoutRow;           // ids, in data order
    std::vector<const SampleSheetRow*> rowsWithoutSample; // in sheet order
    int matched = 0;
};

// Matches every sample of the data to its sheet row. Ids that occur twice in
// the data cannot be matched and are an InputError naming the data file.
// Rows whose id is in `otherUsedIds` (e.g. population rows) do not count as
// rows without a sample.
SheetMatch MatchSamplesToSheet(const SampleSheet& sheet, const std::vector<SampleKey>& samples,
                               const std::string& dataFileName,
                               const std::vector<std::string>& otherUsedIds = {});

// Matches the samples to the rows of a SamplesInOrder sheet: row k is
// sample k. The counts must agree; an InputError says by how much not.
SheetMatch MatchSamplesInOrder(const SampleSheet& sheet, const std::vector<SampleKey>& samples,
                               const std::string& dataFileName);

// Sets the position of every sample from its sheet row. With
// `dataPositions` the data file gave positions of its own: a sample without
// a row keeps it, and a row that moves a sample is counted in
// `positionsReplaced`. Without them every sample needs a row with a
// position; the first few that have none are named in the InputError.
void PlaceSamples(const SampleSheet& sheet, const SheetMatch& match,
                  const std::vector<SampleKey>& samples, const std::string& dataFileName,
                  bool dataPositions, std::vector<double>& posX, std::vector<double>& posY,
                  int* positionsReplaced = nullptr);

// The import summary lines of a match: samples matched, samples without a
// row, rows without a sample (first few by name, with counts).
std::vector<std::string> MatchSummaryLines(const SampleSheet& sheet, const SheetMatch& match);

// "'a', 'b', 'c' and 4 more": the first few names of a list for a message.
std::string FirstFewNames(const std::vector<std::string>& names);

} // namespace tolmara
