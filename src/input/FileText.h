#pragma once
// Reading a whole input file into memory, with a message naming the file as
// the user gave it when it cannot be opened or read, or is too large for a
// data file. Every loader and importer reads its file through this.

#include <string>

namespace tolmara {

std::string ReadWholeFile(const std::string& path);

} // namespace tolmara
