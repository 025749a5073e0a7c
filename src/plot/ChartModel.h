#pragma once
// What a correlogram or distogram chart shows, computed from a run's
// results without drawing anything: the class midpoints with their observed
// values, the permutation envelope, the significant classes, the reference
// line and the pairs per class. The renderer turns it into a picture.

#include "inference/MultipleTesting.h"
#include "workspace/Workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace tolmara {

struct ChartClass {
    int number = 0;   // 1-based class number
    double lower = 0; // class limits
    double upper = 0;
    double midpoint = 0; // x of the class
    double pairs = 0;
    bool hasValue = false; // false: no pairs / undefined; not drawn
    double observed = 0;
    bool hasEnvelope = false; // the permutation test ran
    double envelopeLower = 0;
    double envelopeUpper = 0;
    bool significant = false;  // two-sided p-value at most alpha after the correction
    bool hasBootstrap = false; // Smouse & Peakall's r with --bootstrap: the interval about r
    double bootLower = 0;
    double bootUpper = 0;
};

struct ChartModel {
    std::string title;   // the report title
    std::string dataSet; // the data set's name
    std::string xLabel;
    std::string yLabel;
    double reference = 0;
    bool permutationTest = false;
    std::string significantLabel; // legend entry of the significant classes
    // Smouse & Peakall's r: the envelope drawn as dashed lines (U and L, as
    // GenAlEx draws them) rather than a band, and any bootstrap bars.
    bool dashedEnvelope = false;
    std::vector<ChartClass> classes;
};

enum class ChartFormat { Svg, Png, Pdf };

// Where a class's point stands on the distance axis: the middle of its
// limits, or the mean distance of its pairs, which says where the class's
// pairs really lie when class widths differ much. By default the mean for
// equal-count classes and the middle otherwise.
enum class ChartPointPlace { Default, ClassMiddle, MeanDistance };

// The format named by a file's extension (.svg, .png, .pdf, any letter
// case); none for any other extension.
std::optional<ChartFormat> ChartFormatOfPath(const std::string& path);

// The label of the class statistic, e.g. "Moran's I" or "Fst".
std::string StatisticLabel(SampleDataKind kind, double analysisOption);

// Significance is marked after `correction` (Holm's when not given) and the
// legend names it.
ChartModel BuildChartModel(const Results& results);
ChartModel BuildChartModel(const Results& results, Correction correction,
                           ChartPointPlace place = ChartPointPlace::Default);

} // namespace tolmara
