#pragma once
// The desktop program's command line: --help, --version and the data file
// to open at the start (a double-click on a file in a file manager names it
// there).

#include <QString>

namespace tolmara::ui {

// Reads the application's arguments; --help and --version print their text
// and end the program, as an unknown option does with a message. Returns the
// data file named, or an empty string.
QString DataFileOnCommandLine();

} // namespace tolmara::ui
