#pragma once
// Runs tolmara-cli in process with captured streams.

#include "cli/CliApp.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tolmara::cli::test {

// Runs compared byte for byte must not differ in the second they finished:
// every run of these tests finishes at this fixed date.
inline constexpr const char* kFixedRunEpoch = "1700000000";
inline constexpr const char* kFixedRunDate = "2023-11-14T22:13:20Z";
inline const bool kRunDateFixed = [] {
    return setenv("SOURCE_DATE_EPOCH", kFixedRunEpoch, 1) == 0;
}();

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline CliRun RunTool(const std::vector<std::string>& args,
                      const CliEnvironment& environment = {}) {
    std::vector<const char*> argv = {"tolmara-cli"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.exitCode = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, environment);
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline std::string TestData(const std::string& name) {
    return std::string(TOLMARA_TEST_DATA_DIR) + "/cli/" + name;
}

} // namespace tolmara::cli::test
