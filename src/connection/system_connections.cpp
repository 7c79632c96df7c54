/*
 * Connects the connection catalog to this system's real devices. The first functions fill a
 * SystemDevices value with callbacks and hand it to the catalog. A connection then goes one of two
 * ways: DeviceFactory returns a callable that makes devices for it later, while ProbeConnection
 * tests it at once. Both deal with refused connections first and file connections second, before a
 * system or network device is considered.
 */
#include "connection/system_connections.h"

#include "discovery/device_path.h"
#include "discovery/service_browser.h"
#include "discovery/system_usb_printers.h"
#include "net/socket_api.h"
#include "port/file_device.h"
#include "port/port_probe.h"
#include "port/system_device.h"
#include "port/tcp_device.h"
#include "port/unusable_device.h"
#include "text/utf8_path.h"

namespace quav {

SystemDevices UndiscoveredSystemDevices()
{
    SystemDevices system;
    system.classifyPath = ClassifyDevicePath;
    system.identity = DeviceIdentity;
    system.usbPrinters = ListSystemUsbPrinters;
    system.hostAddresses = [](const std::string& host) {
        std::vector<std::string> numbers;
        // An address with no numeric text is left out, so the result can be shorter than what was
        // resolved, or empty.
        for (const socket_api::Address& address : socket_api::Resolve(host, kRawPrintPort).addresses)
            if (std::string number = socket_api::NumericText(address); !number.empty())
                numbers.push_back(std::move(number));
        return numbers;
    };
    system.browsePrinters = [](std::chrono::milliseconds time, const std::function<bool()>& keepGoing,
                               const std::function<bool(const std::vector<AnnouncedPrinter>&)>& enough) {
        // Each browse has its own browser, destroyed when the lambda returns, so no result may
        // refer back to it.
        const std::unique_ptr<ServiceBrowser> browser = MakeSystemServiceBrowser();
        return BrowseAnnouncedPrinters(*browser, time, keepGoing, enough);
    };
    return system;
}

SystemDevices DiscoverSystemDevices()
{
    SystemDevices system = UndiscoveredSystemDevices();
    // Both functions are stored, not called, so building this value looks for no port.
    system.serialPorts = ListSystemSerialPorts;
    system.serialPortAt = SystemSerialPortAt;
    return system;
}

ConnectionCatalog SystemConnectionCatalog(const Settings& settings, const std::filesystem::path& settingsFile)
{
    return ConnectionCatalog(settings, DiscoverSystemDevices(), settingsFile);
}

std::function<std::unique_ptr<OsDevice>()> DeviceFactory(const ConnectionCatalog& catalog,
                                                         const ResolvedConnection& resolved, NetworkTimeouts network)
{
    // The reason is copied into the callable, which may outlive `resolved`.
    if (!resolved.unusable.empty())
        return [reason = resolved.unusable] { return std::make_unique<UnusableDevice>(reason, DeviceError::NotAPort); };
    if (resolved.connection && resolved.connection->type == ConnectionType::File)
        return [path = PathFromUtf8(resolved.connection->target)] { return std::make_unique<FileDevice>(path); };
    // The callable captures this map and not the catalog, so a factory keeps the map it was made
    // with. Without a connection, the catalog's general map is used.
    auto map = resolved.connection ? catalog.DeviceMapFor(*resolved.connection) : catalog.DeviceMap();
    // The map is const inside the lambda, so repeated calls all start from the same one.
    return [map = std::move(map), network] { return MakeSystemDevice(map, network); };
}

PortProbe ProbeConnection(const ConnectionCatalog& catalog, const Connection& connection, NetworkTimeouts network)
{
    if (std::string refusal = catalog.Refusal(connection); !refusal.empty())
        return {PortState::NotAPort, std::move(refusal)};
    if (connection.type == ConnectionType::File)
        return ProbeFilePort(connection.target);
    // From here on only Network is left; the code below may rely on that.
    if (connection.type != ConnectionType::Network)
        return ProbeSystemPort(connection.target);
    std::string error;
    const auto address = ParseNetworkAddress(connection.target, error);
    // The parser's text is put after the connection's name, so the message says which entry has
    // the bad address.
    if (!address)
        return {PortState::Failed, connection.Name() + ": " + error};
    TcpDevice device(*address, network);
    if (!device.Open(connection.target))
        return {PortState::Failed, device.LastErrorDetail(), device.LastNetworkError()};
    // Nothing is written between opening and closing, so Ok means that the printer accepted a
    // connection, not that it can print.
    device.Close();
    return {PortState::Ok, connection.target};
}

}  // namespace quav
