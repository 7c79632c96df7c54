/*
 * Turns a port's text into a PortChoice: either an error with its reason, or a connection with the
 * callbacks that later open and check it. ResolvePort asks the catalog first, then applies the
 * UUID pin, then fills the setup. The browse made by RunBrowse and the limits from
 * NetworkTimeoutsOf use the same conversion from seconds and the same kind of stop callback.
 */
#include "session/port_choice.h"

#include "connection/printer_pin.h"
#include "connection/system_connections.h"
#include "discovery/system_usb_printers.h"

namespace quav::session {

PortChoice ResolvePort(const std::string& port, const ConnectionCatalog& catalog, NetworkTimeouts network,
                       const std::string& uuid)
{
    PortChoice choice;
    const ResolvedConnection resolved = catalog.Resolve(port);
    if (!resolved.ok()) {
        choice.error = resolved.error;
        switch (resolved.trouble) {
        // The reason stays Usage, the value a PortChoice starts with.
        case ResolvedConnection::Trouble::Usage:
            break;
        case ResolvedConnection::Trouble::NotAnnounced:
            choice.reason = FailureReason::HostUnknown;
            break;
        case ResolvedConnection::Trouble::NotBrowsable:
            choice.reason = FailureReason::OpenFailed;
            break;
        }
        return choice;
    }
    const PrinterPin pin = PinOf(*resolved.connection, uuid);
    // Refused before choice.connection is set, so callers see no connection for a pin that cannot
    // apply.
    if (!pin.empty() && resolved.connection->type != ConnectionType::Network) {
        choice.error = resolved.connection->Name() + " is pinned to UUID " + pin.uuid +
                       ", but a UUID pins a network printer only, and this is none";
        return choice;
    }
    choice.connection = resolved.connection;
    // This does not make the choice fail, as ok() looks at `error` alone; callers must test
    // `unusable` themselves.
    choice.unusable = resolved.unusable;
    choice.setup.makeDevice = DeviceFactory(catalog, resolved, network);
    choice.setup.target = [target = resolved.connection->Port()] { return target; };
    const std::string vendor = catalog.settings().usbVendorId;
    choice.setup.findUsbPrinter = [vendor] { return FindSystemUsbPrinter(vendor); };
    // The catalog is captured as a copy, so the callback does not depend on the caller's reference
    // still being valid.
    choice.setup.explainOpenFailure = [catalog](const PortTarget& target, const PortFailure& failure) {
        return catalog.ExplainOpenFailure(target, failure, VendorOverrideHint::CommandLine);
    };
    if (!pin.empty()) {
        // The one look the run shares is made now, before anything opens,
        // unless a dnssd: name made it already.
        if (!pin.uuid.empty()) {
            // The UUID is registered before Current() so that the look knows to wait for it.
            catalog.Browse().WantUuid(pin.uuid);
            catalog.Browse().Current();
        }
        // Runs once the device is open, because the address to compare with the pin is known only
        // then.
        choice.setup.checkOpened = [browse = catalog.SharedBrowse(), pin,
                                    name = resolved.connection->Name()](const OsDevice& opened) {
            return CheckPinnedAddress(*browse, pin, name, opened.ConnectedAddress());
        };
    }
    return choice;
}

std::shared_ptr<PrinterBrowse> RunBrowse(const ConnectionCatalog& catalog, double netTimeoutSeconds,
                                         std::function<bool()> keepGoing)
{
    // Fractions of a millisecond are cut off: 2.5 seconds gives 2500, 0.0015 gives 1.
    return std::make_shared<PrinterBrowse>(catalog.System().browsePrinters,
                                           std::chrono::milliseconds(static_cast<long long>(netTimeoutSeconds * 1000)),
                                           std::move(keepGoing));
}

NetworkTimeouts NetworkTimeoutsOf(double netTimeoutSeconds, std::function<bool()> keepGoing)
{
    NetworkTimeouts network;
    // One time-out serves as both limits; JobPlanSources later replaces the two for each printer.
    network.connect = network.close = std::chrono::milliseconds(static_cast<long long>(netTimeoutSeconds * 1000));
    network.keepWaiting = std::move(keepGoing);
    return network;
}

}  // namespace quav::session
