/*
 * Picks the decimal symbol for the outputs in two steps: find a locale name in the environment,
 * then build that locale only as a local object to read its numpunct facet.
 * DecimalSymbolFromEnvironment joins the two steps through getenv.
 */
#include "cli/NumericLocale.h"

#include <cstdlib>
#include <locale>
#include <stdexcept>

namespace tolmara::cli {

std::string NumericLocaleName(const EnvironmentLookup& lookup) {
    // LC_ALL wins over LC_NUMERIC, which wins over LANG; a set but empty variable falls through to
    // the next one.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        std::string value = lookup(variable);
        if (!value.empty())
            return value;
    }
    return {};
}

char DecimalSymbolOfLocale(const std::string& localeName) {
    if (localeName.empty())
        return '.';
    try {
        const std::locale locale(localeName);
        const char symbol = std::use_facet<std::numpunct<char>>(locale).decimal_point();
        return symbol == ',' ? ',' : '.'; // the writers know these two
    } catch (const std::runtime_error&) {
        return '.'; // the locale is not installed
    }
}

char DecimalSymbolFromEnvironment() {
    return DecimalSymbolOfLocale(NumericLocaleName([](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    }));
}

} // namespace tolmara::cli
