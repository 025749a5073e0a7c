// libFuzzer target for one data file loader, chosen when it is built:
// TOLMARA_FUZZ_KIND names a SampleDataKind (Multilocus, Allel,
// Kontinuierlich, RAPD). Any input must load or give a well-formed message.

#include "InputChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string problem =
        tolmara::fuzz::CheckParse(tolmara::SampleDataKind::TOLMARA_FUZZ_KIND, text, "fuzz.txt");
    if (!problem.empty()) {
        std::fprintf(stderr, "loader check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
