// libFuzzer target for the importers of other programs' files, the sample
// sheet and the format recognition: any input is read as each format and
// must import or give a well-formed message.

#include "InputChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Built once for all formats and once per format (TOLMARA_FUZZ_FORMAT), so
// that a run can spend its time on one reader.
#ifdef TOLMARA_FUZZ_FORMAT
constexpr tolmara::DataFileFormat kFormats[] = {tolmara::DataFileFormat::TOLMARA_FUZZ_FORMAT};
#else
constexpr auto& kFormats = tolmara::fuzz::kImportFormats;
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const tolmara::DataFileFormat format : kFormats) {
        const std::string problem = tolmara::fuzz::CheckImport(format, text, "fuzz.txt");
        if (!problem.empty()) {
            std::fprintf(stderr, "import check failed (%s): %s\n", tolmara::FormatName(format),
                         problem.c_str());
            std::abort();
        }
    }
    return 0;
}
