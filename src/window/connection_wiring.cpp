#include "window/connection_wiring.h"

#include "connection/system_connections.h"
#include "discovery/system_usb_printers.h"
#include "port/system_device.h"

namespace quav::window {

ConnectionWiring::ConnectionWiring(const Settings& settings, MainWindowModel& model,
                                   std::function<bool()> keepConnecting) :
    settings_(settings),
    model_(model),
    keepConnecting_(std::move(keepConnecting)),
    catalog_(settings_, UndiscoveredSystemDevices(), DefaultSettingsPath())
{
    const std::string vendor = settings_.usbVendorId;
    findUsbPrinter_ = [vendor] { return FindSystemUsbPrinter(vendor); };
    Show();
}

void ConnectionWiring::Show()
{
    model_.SetConnections(catalog_.List());
    NetworkTimeouts network;
    network.keepWaiting = keepConnecting_;
    makeDevice_ = [ports = catalog_.DeviceMap(), network] { return MakeSystemDevice(ports, network); };
}

void ConnectionWiring::Offer(const std::vector<Connection>& extras)
{
    for (const Connection& extra : extras)
        catalog_.Append(extra);
    Show();
}

void ConnectionWiring::Use(ConnectionCatalog catalog)
{
    catalog_ = std::move(catalog);
    Show();
}

void ConnectionWiring::OfferSystemConnections()
{
    Use(SystemConnectionCatalog(settings_, DefaultSettingsPath()));
}

void ConnectionWiring::OfferAnnounced(const std::vector<AnnouncedPrinter>& printers)
{
    if (printers.empty())
        return;
    catalog_.AppendAnnounced(printers);
    Show();
}

PortSetup ConnectionWiring::Setup() const
{
    PortSetup port;
    port.makeDevice = makeDevice_;
    port.findUsbPrinter = findUsbPrinter_;
    // The chosen port is looked up when the callback runs, not when Setup does, so a later choice
    // in the list still counts.
    port.target = [&model = model_] { return model.ChosenPort(); };
    // A first use names the setting and the printers present; the window has
    // no command line, so the environment is the way to try an id.
    port.explainOpenFailure = [this](const PortTarget& target, const PortFailure& failure) {
        return catalog_.ExplainOpenFailure(target, failure, VendorOverrideHint::Environment);
    };
    if (portClock_)
        port.timing.now = portClock_;
    return port;
}

}  // namespace quav::window
