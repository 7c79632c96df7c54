#include "cli/port_choice.h"

#include "cli/terminal_host.h"
#include "connection/system_connections.h"
#include "discovery/system_usb_printers.h"

namespace quav::cli {

PortChoice ResolvePort(const std::string& port, const ConnectionCatalog& catalog, NetworkTimeouts network)
{
    PortChoice choice;
    const ResolvedConnection resolved = catalog.Resolve(port);
    if (!resolved.ok()) {
        choice.error = resolved.error;
        return choice;
    }
    choice.connection = resolved.connection;
    choice.unusable = resolved.unusable;
    choice.setup.makeDevice = DeviceFactory(catalog, resolved, network);
    choice.setup.target = [target = resolved.connection->Port()] { return target; };
    const std::string vendor = catalog.settings().usbVendorId;
    choice.setup.findUsbPrinter = [vendor] { return FindSystemUsbPrinter(vendor); };
    choice.setup.explainOpenFailure = [catalog](const PortTarget& target, const PortFailure& failure) {
        return catalog.ExplainOpenFailure(target, failure, VendorOverrideHint::CommandLine);
    };
    return choice;
}

NetworkTimeouts NetworkTimeoutsOf(const GlobalOptions& options)
{
    NetworkTimeouts network;
    network.connect = network.close =
        std::chrono::milliseconds(static_cast<long long>(options.netTimeoutSeconds * 1000));
    network.keepWaiting = [] { return !TerminalHost::interrupted; };
    return network;
}

}  // namespace quav::cli
