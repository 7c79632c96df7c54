#include "cli/port_choice.h"

#include "cli/terminal_host.h"

namespace quav::cli {
namespace {

bool NotInterrupted()
{
    return !TerminalHost::interrupted;
}

}  // namespace

std::shared_ptr<PrinterBrowse> RunBrowse(const ConnectionCatalog& catalog, const GlobalOptions& options)
{
    return session::RunBrowse(catalog, options.netTimeoutSeconds, NotInterrupted);
}

NetworkTimeouts NetworkTimeoutsOf(const GlobalOptions& options)
{
    return session::NetworkTimeoutsOf(options.netTimeoutSeconds, NotInterrupted);
}

session::GivenLimits GivenLimitsOf(const GlobalOptions& options)
{
    session::GivenLimits given;
    given.ctsTimeoutSeconds = options.ctsTimeoutSeconds;
    given.stallTimeoutSeconds = options.stallTimeoutSeconds;
    given.netTimeoutSeconds = options.netTimeoutSeconds;
    given.ctsTimeoutGiven = options.ctsTimeoutGiven;
    given.stallTimeoutGiven = options.stallTimeoutGiven;
    given.netTimeoutGiven = options.netTimeoutGiven;
    return given;
}

}  // namespace quav::cli
