#pragma once
// Writing an output file whole or not at all: the text goes to a temporary
// file beside the target, which replaces the target only when everything was
// written. A failure throws OutputError with the path and the reason and
// leaves any existing file as it was.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tolmara {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void WriteTextFile(const std::string& path, std::string_view content);

} // namespace tolmara
