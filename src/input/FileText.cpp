/*
 * Reads a file whole in binary mode, so its bytes arrive unchanged. A failure to open or read it,
 * or a file that is too large, becomes an InputError naming the path.
 */
#include "input/FileText.h"

#include "input/InputError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tolmara {

namespace {

// Far beyond any data file; a device or pipe that never ends stops here.
constexpr std::size_t kLargestFileBytes = std::size_t{1} << 30;

} // namespace

std::string ReadWholeFile(const std::string& path) {
    // errno is cleared so that a failed fopen that sets no errno reports an unknown reason, not a
    // stale one.
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw InputError(
            path + ": cannot be opened: " + (errno != 0 ? std::strerror(errno) : "unknown reason"));
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, got);
        // The size is checked after each 64 KiB chunk, so reading stops within one chunk past 1
        // GiB.
        if (text.size() > kLargestFileBytes) {
            throw InputError(path + ": cannot be read: it is larger than 1 GiB, too large for "
                                    "a data file");
        }
        if (got < sizeof buffer)
            break;
    }
    if (std::ferror(file.get())) {
        throw InputError(path + ": cannot be read: " + std::strerror(errno));
    }
    return text;
}

} // namespace tolmara
