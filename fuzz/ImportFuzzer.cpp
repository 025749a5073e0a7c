// libFuzzer target for the importers of other programs' files, the sample
// sheet and the format recognition: any input is read as each format and
// must import or give a well-formed message.

#include "InputChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const tolmara::DataFileFormat format : tolmara::fuzz::kImportFormats) {
        const std::string problem = tolmara::fuzz::CheckImport(format, text, "fuzz.txt");
        if (!problem.empty()) {
            std::fprintf(stderr, "import check failed (%s): %s\n", tolmara::FormatName(format),
                         problem.c_str());
            std::abort();
        }
    }
    return 0;
}
