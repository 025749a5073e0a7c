// A run with the user's distance matrix is the run from positions when the
// matrix holds the distances the positions give: written with 17
// significant digits they read back bit for bit, so every class scheme, both
// boundary rules, the cap, the diagnostics and the Mantel test must agree
// to the last bit. For longitude/latitude the class mean distances sum a
// fast form of the great-circle distance (within 1e-6 km of the exact one)
// and equal-count limits are read from the cosines that order the pairs,
// while a matrix gives the exact distances, so there the means, the limits
// and the x-intercept interpolated on them agree to 1e-9 relative.

#include "cli/CliApp.h"
#include "cli/CliTestSupport.h"
#include "input/Loaders.h"
#include "spatial/SpatialDistance.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace tolmara::cli {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunTool;

std::string Example(const std::string& name) {
    return std::string(TOLMARA_EXAMPLES_DIR) + "/" + name;
}

std::string Digits17(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A matrix with a header row and first column of names, the samples in the
// given order (not necessarily the data's).
void WriteMatrix(const fs::path& path, const std::vector<std::string>& names,
                 const std::function<double(std::size_t, std::size_t)>& distance) {
    std::ofstream file(path, std::ios::binary);
    file << "sample";
    for (const std::string& name : names)
        file << ',' << name;
    file << '\n';
    for (std::size_t a = 0; a < names.size(); ++a) {
        file << names[a];
        for (std::size_t b = 0; b < names.size(); ++b)
            file << ',' << Digits17(distance(a, b));
        file << '\n';
    }
}

class DistanceMatrixRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tolmara-matrix-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Every key of the JSON the same, except `nearKeys`: within 1e-9 relative.
    static void ExpectSameJson(const nlohmann::json& given, const nlohmann::json& expected,
                               const std::vector<std::string>& nearKeys, const std::string& key) {
        const bool near = std::find(nearKeys.begin(), nearKeys.end(), key) != nearKeys.end();
        if (near && given.is_number() && expected.is_number()) {
            const double a = given.get<double>(), b = expected.get<double>();
            EXPECT_NEAR(a, b, 1e-9 * std::max(std::fabs(a), std::fabs(b))) << key;
        } else if (given.is_object() && expected.is_object()) {
            ASSERT_EQ(given.size(), expected.size()) << key;
            for (const auto& [name, value] : expected.items())
                ExpectSameJson(given.at(name), value, nearKeys, name);
        } else if (given.is_array() && expected.is_array()) {
            ASSERT_EQ(given.size(), expected.size()) << key;
            for (std::size_t i = 0; i < given.size(); ++i)
                ExpectSameJson(given[i], expected[i], nearKeys, key);
        } else {
            EXPECT_EQ(given, expected) << key;
        }
    }

    // The JSON of the run with and without the matrix.
    void ExpectSameRuns(const std::vector<std::string>& common, const std::string& matrix,
                        const std::vector<std::string>& nearKeys = {}) {
        std::vector<std::string> fromPositions = common;
        fromPositions.insert(fromPositions.end(), {"--json", "-"});
        std::vector<std::string> fromMatrix = fromPositions;
        fromMatrix.insert(fromMatrix.begin(), {"--distances", matrix});
        const CliRun positions = RunTool(fromPositions);
        const CliRun given = RunTool(fromMatrix);
        ASSERT_EQ(positions.exitCode, kExitSuccess) << positions.err;
        ASSERT_EQ(given.exitCode, kExitSuccess) << given.err;
        // The run names the matrix it read; all else is the same.
        nlohmann::json givenJson = nlohmann::json::parse(given.out);
        EXPECT_EQ(givenJson["provenance"]["distance_matrix"], matrix);
        EXPECT_TRUE(
            nlohmann::json::parse(positions.out)["provenance"]["distance_matrix"].is_null());
        givenJson["provenance"]["distance_matrix"] = nullptr;
        if (nearKeys.empty())
            EXPECT_EQ(givenJson, nlohmann::json::parse(positions.out));
        else
            ExpectSameJson(givenJson, nlohmann::json::parse(positions.out), nearKeys, "");
    }

    fs::path folder_;
};

TEST_F(DistanceMatrixRunTest, PlanarDistancesGiveTheRunFromPositionsInEveryScheme) {
    const std::string data = Example("genotypes.txt");
    const DataSetFields loaded = LoadDataFile(SampleDataKind::Multilocus, data);
    std::vector<std::string> names;
    for (int i = loaded.SampleCount; i >= 1; --i) // rows and columns in reverse order
        names.push_back(std::to_string(i));
    const fs::path matrix = folder_ / "planar.csv";
    WriteMatrix(matrix, names, [&](std::size_t a, std::size_t b) {
        const std::size_t i = loaded.PosX.size() - 1 - a, j = loaded.PosX.size() - 1 - b;
        return PlanarDistance({loaded.PosX[i], loaded.PosY[i]}, {loaded.PosX[j], loaded.PosY[j]});
    });
    const std::vector<std::vector<std::string>> schemes = {
        {},
        {"--boundary", "upper", "--mantel"},
        {"--class-scheme", "count", "--classes", "7"},
        {"--class-scheme", "limits", "--limits", "150,400,700"},
        {"--classes", "6", "--max-distance", "50%", "--mantel-log"},
        {"--class-scheme", "count", "--max-distance", "800"},
    };
    for (const std::vector<std::string>& scheme : schemes) {
        std::vector<std::string> args = {"--kind", "multilocus", "--measure",      "gregorius",
                                         "--seed", "11",         "--permutations", "99"};
        args.insert(args.end(), scheme.begin(), scheme.end());
        args.push_back(data);
        SCOPED_TRACE(::testing::PrintToString(scheme));
        ExpectSameRuns(args, matrix.string());
    }
}

TEST_F(DistanceMatrixRunTest, GreatCircleDistancesGiveTheGeographicRun) {
    // The sheet's rows in its own order; the matrix names them by id.
    std::ifstream sheet(Example("oaks-samples.csv"));
    std::string line;
    std::getline(sheet, line); // id,pop,lon,lat
    std::vector<std::string> names;
    std::vector<Position> positions;
    while (std::getline(sheet, line)) {
        std::stringstream cells(line);
        std::string id, pop, lon, lat;
        std::getline(cells, id, ',');
        std::getline(cells, pop, ',');
        std::getline(cells, lon, ',');
        std::getline(cells, lat, ',');
        names.push_back(id);
        positions.push_back({std::stod(lon), std::stod(lat)});
    }
    const fs::path matrix = folder_ / "km.csv";
    WriteMatrix(matrix, names, [&](std::size_t a, std::size_t b) {
        return GreatCircleDistance(positions[a], positions[b]);
    });
    for (const std::vector<std::string>& scheme :
         std::vector<std::vector<std::string>>{{}, {"--class-scheme", "count", "--mantel"}}) {
        std::vector<std::string> args = {
            "--measure",      "common", "--seed",    "5",
            "--permutations", "99",     "--samples", Example("oaks-samples.csv")};
        args.insert(args.end(), scheme.begin(), scheme.end());
        args.push_back(Example("oaks.gen"));
        SCOPED_TRACE(::testing::PrintToString(scheme));
        ExpectSameRuns(args, matrix.string(), {"mean_distance", "x_intercept", "lower", "upper"});
    }
}

TEST_F(DistanceMatrixRunTest, ABadMatrixStopsTheRunWithItsMessage) {
    const fs::path matrix = folder_ / "bad.txt";
    std::ofstream(matrix) << "0 1\n1 0\n";
    const CliRun run = RunTool({"--distances", matrix.string(), "--kind", "multilocus", "--measure",
                                "gregorius", Example("genotypes.txt")});
    EXPECT_EQ(run.exitCode, kExitFailure);
    EXPECT_NE(run.err.find(matrix.string() +
                           ": the distance matrix has 2 rows of distances, the data set 300 "
                           "samples: expected one row for each sample"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.empty());
}

} // namespace
} // namespace tolmara::cli
