#pragma once
// Writing an output file whole or not at all: the text goes to a temporary
// file beside the target, which replaces the target only when everything was
// written. A failure throws OutputError with the path and the reason
// ("Cannot write 'out.txt': Permission denied") and leaves any existing file
// as it was.
//
// An existing file keeps its permissions, and a symbolic link stays a link to
// the rewritten file. A file this process may not write, or one without any
// write permission (even for the superuser), is refused. Devices, pipes and
// sockets (/dev/stdout, a FIFO) are written in place, without a temporary
// file; a regular file that is this process's standard output or error is
// written through that stream, so callers flush their own stream buffers
// first.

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
