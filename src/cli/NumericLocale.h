#pragma once
// The user's decimal symbol for the batch tool's outputs, taken from the
// environment the way the C library chooses the numeric locale: the first of
// LC_ALL, LC_NUMERIC and LANG that is set and not empty names the locale.
// The process's own locale is never changed, so the core's number
// conversions keep working with '.'.

#include <functional>
#include <string>

namespace tolmara::cli {

// Reads one environment variable; empty when it is not set.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// The locale name the environment selects; empty when none is set.
std::string NumericLocaleName(const EnvironmentLookup& lookup);

// The decimal symbol of the named locale; '.' when the name is empty, "C",
// "POSIX", or a locale this machine does not have.
char DecimalSymbolOfLocale(const std::string& localeName);

// The decimal symbol for this process's environment.
char DecimalSymbolFromEnvironment();

} // namespace tolmara::cli
