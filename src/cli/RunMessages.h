#pragma once
// The message of a refused or failed run as the batch tool prints it: the
// data file it ran on (a script may run over many), what the core says is
// wrong, and the way out in terms of the tool's options.

#include "analyses/RunDriver.h"
#include "cli/CliSettings.h"

#include <string>

namespace tolmara::cli {

std::string RunMessageText(const RunOutcome& outcome, const CliSettings& settings);

// A message about the data of the run, prefixed with the data file.
std::string DataFileMessage(const CliSettings& settings, const std::string& message);

} // namespace tolmara::cli
