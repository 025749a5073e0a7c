// tolmara-cli: the batch front end. Everything but the process's own
// resources (streams, terminal, locale, Ctrl-C) lives in CliApp.

#include "cli/CliApp.h"
#include "cli/NumericLocale.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

tolmara::RunControl runControl;

// The first Ctrl-C asks the run to stop between permutations; the handler
// is reset, so a second one ends the process at once.
extern "C" void RequestCancel(int) {
    runControl.CancelRequested.store(true);
}

} // namespace

int main(int argc, char** argv) {
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
    struct sigaction action = {};
    action.sa_handler = RequestCancel;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);

    tolmara::cli::CliEnvironment environment;
    environment.decimalSymbol = tolmara::cli::DecimalSymbolFromEnvironment();
    environment.stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
    environment.control = &runControl;
    return tolmara::cli::RunCli(argc, argv, std::cout, std::cerr, environment);
}
