#pragma once
// The error every reader throws for a file that does not match its format.
// The message names the file, the line and what was expected, e.g.
// "beech.txt, line 7: expected the y position of individual 3, found 'abc'".

#include <stdexcept>
#include <string>

namespace tolmara {

class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace tolmara
