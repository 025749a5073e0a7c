#pragma once
// The settings proposed for a newly loaded data set. The distance classes
// belong to a data set: a new file gets classes of its own (the default
// count, the default class size of its own largest distance, equal width),
// not the classes of the file before it. The co-ordinate type is read from
// the values: X/Y when some sample cannot be a longitude and latitude,
// otherwise the type preferred (the one in force, or the one an imported
// sample sheet names), so that a first file with default settings is read
// as it always was. The choices the user confirmed for an earlier file are
// not imposed; ClassesFit tells whether they could still serve, so a front
// end can offer them.
//
// Only positions are read: a distance matrix belongs to the data set it
// came with and is gone when another one is loaded.

#include "spatial/DistanceClasses.h"
#include "workspace/Workspace.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tolmara {

// Why the co-ordinates were read as they were.
enum class CoordinateReading {
    // Every x within -180..180 and every y within -90..90, and longitude
    // and latitude preferred.
    LongitudeLatitude,
    // Every x and y within those ranges, but X/Y preferred: they may be
    // either.
    PlanarCouldBeGeographic,
    // Some sample lies outside those ranges: only X/Y fits.
    PlanarOutsideGeographic,
};

struct SettingsProposal {
    // The settings given, with the proposed co-ordinate type (1 X/Y, 2
    // longitude/latitude) and classes; the permutation test, the confidence
    // interval and what is inferred across the classes stay as given.
    GeneralSettings settings;
    DistanceRangeResult range; // of the data, under the proposed co-ordinate type
    CoordinateReading reading = CoordinateReading::PlanarCouldBeGeographic;
    // With PlanarOutsideGeographic: the first sample (from 0) outside.
    std::optional<std::size_t> firstOutside;
};

// `preferred` supplies the preferred co-ordinate type (CoordKind 0 or 1:
// X/Y, any other value: longitude/latitude) and the settings that are not
// about classes. The range is computed as the settings dialog shows it;
// threads 0 = all cores.
SettingsProposal ProposeSettings(const std::vector<double>& posX, const std::vector<double>& posY,
                                 const GeneralSettings& preferred, int threads = 0);

// Whether the co-ordinate type and classes of `choices` could serve the data
// as well: the type fits the values, and the classes can be formed within
// the range of the distances (equal width: K x S at most the largest
// distance; given limits: the last one at most the largest distance; a
// fixed cap above the smallest distance).
// `proposal`, when given, is the proposal for the same positions: its range
// is taken instead of counting the pairs again where the types agree.
bool ClassesFit(const GeneralSettings& choices, const std::vector<double>& posX,
                const std::vector<double>& posY, const SettingsProposal* proposal = nullptr,
                int threads = 0);

// The same co-ordinate type and classes (count, size, scheme, cap and
// boundary rule), whatever the other settings.
bool SameClasses(const GeneralSettings& a, const GeneralSettings& b);

} // namespace tolmara
