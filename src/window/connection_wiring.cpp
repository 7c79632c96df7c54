#include "window/connection_wiring.h"

#include "port/port_survey.h"
#include "port/serial_ports.h"
#include "port/system_port.h"
#include "port/usb_explanation.h"

namespace quav::window {

ConnectionWiring::ConnectionWiring(const Settings& settings, MainWindowModel& model,
                                   std::function<bool()> keepConnecting) :
    settings_(settings), model_(model), keepConnecting_(std::move(keepConnecting))
{
    model_.SetPortNodes(settings_.ports);
    makeDevice_ = SystemDevices(settings_.ports);
    const std::string vendor = settings_.usbVendorId;
    findUsbPrinter_ = [vendor] { return FindSystemUsbPrinter(vendor); };
    // A first use names the setting and the printers present; the window has
    // no command line, so the environment is the way to try an id.
    explainNoUsbPrinter_ = [settings = settings_] {
        return ExplainNoUsbPrinter(settings, DefaultSettingsPath(), ListSystemUsbPrinters(settings.usbVendorId),
                                   VendorOverrideHint::Environment);
    };
}

ConnectionWiring::DeviceFactory ConnectionWiring::SystemDevices(std::map<std::string, std::string> ports) const
{
    NetworkTimeouts network;
    network.keepWaiting = keepConnecting_;
    return [ports = std::move(ports), network] { return MakeSystemDevice(ports, network); };
}

void ConnectionWiring::Offer(const std::vector<ExtraConnection>& extras)
{
    const auto ports = WithExtraConnections(settings_.ports, extras);
    model_.SetPortNodes(ports);
    makeDevice_ = SystemDevices(ports);
    model_.SetExtraConnections(extras);
}

void ConnectionWiring::OfferSystemConnections()
{
    Offer(ExtraConnections(settings_, ListSystemSerialPorts()));
}

PortSetup ConnectionWiring::Setup() const
{
    PortSetup port;
    port.makeDevice = makeDevice_;
    port.findUsbPrinter = findUsbPrinter_;
    port.explainNoUsbPrinter = explainNoUsbPrinter_;
    port.portIndex = [&model = model_] { return model.PortIndex(); };
    if (const ExtraConnection* extra = model_.ChosenExtraConnection())
        port.devicePath = PortSetup::DevicePath{extra->label, extra->kind};
    if (portClock_)
        port.timing.now = portClock_;
    return port;
}

}  // namespace quav::window
