#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/connection.h"
#include "connection/usb_explanation.h"
#include "discovery/device_path.h"
#include "discovery/service_browser.h"
#include "discovery/serial_ports.h"
#include "port/os_device.h"
#include "port/printer_port.h"
#include "settings/settings.h"

namespace quav {

class PrinterBrowse;

// What the system says about its devices, asked while the catalog is built
// and when a name is resolved.
struct SystemDevices {
    // Every serial port present now, by name. Walking them is most of what a
    // start costs, so the catalog asks at most once, and only when a list or
    // a name needs them: never for file:, tcp: or a device path.
    std::function<std::vector<SerialPortInfo>()> serialPorts = [] { return std::vector<SerialPortInfo>(); };
    // The serial port whose node the path reaches, as serialPorts would list
    // it, found by that one node; unset: looked up in serialPorts' list.
    std::function<std::optional<SerialPortInfo>(const std::string& path)> serialPortAt{};
    // What kind of device a path names; Unknown when it is none.
    std::function<DeviceKind(const std::string&)> classifyPath = [](const std::string&) { return DeviceKind::Unknown; };
    // One text per device, whatever name reaches it (links followed,
    // "\\.\COM1" as "COM1"), to tell when two names reach one device.
    std::function<std::string(const std::string&)> identity = [](const std::string& path) { return path; };
    // The addresses a host name leads to now, in their numeric form; none
    // when it leads nowhere (it is then told apart by its name alone).
    std::function<std::vector<std::string>(const std::string& host)> hostAddresses = [](const std::string&) {
        return std::vector<std::string>();
    };
    // Every USB printer present at the moment it is asked, with its verdict.
    std::function<std::vector<UsbPrinterListing>(const std::string& vendorId)> usbPrinters =
        [](const std::string&) { return std::vector<UsbPrinterListing>(); };
    // Browses the network for announced raw printers for at most `time`
    // (`enough`, when given, ends it once what was found holds what the
    // caller needs). Never asked while listing: a browse takes seconds.
    std::function<BrowseResult(std::chrono::milliseconds time, const std::function<bool()>& keepGoing,
                               const std::function<bool(const std::vector<AnnouncedPrinter>&)>& enough)>
        browsePrinters = [](std::chrono::milliseconds, const std::function<bool()>&,
                            const std::function<bool(const std::vector<AnnouncedPrinter>&)>&) {
            return BrowseResult{{}, {BrowseStatus::Kind::NoService, "finding network printers is not available here"}, {}};
        };
};

// The result of resolving a name: one connection, or why there is none.
struct ResolvedConnection {
    std::optional<Connection> connection;
    std::string error;  // why the text names no connection; empty when a connection was found
    enum class Trouble {
        Usage,         // the text names nothing a connection could be
        NotAnnounced,  // a dnssd: name no printer announces now (it may be starting)
        NotBrowsable,  // nothing on this system finds printers by name
    };
    Trouble trouble = Trouble::Usage;  // what `error` is
    // A path that exists but is no printer connection: why. Opening it fails
    // with this reason, so the action tells it in its own words.
    std::string unusable;
    bool ok() const { return connection.has_value(); }
};

// Every printer connection, named, resolved and explained in one place:
// the ten designed items (as the [ports] settings map them), the serial
// ports found on the system that no designed item reaches, and the [network]
// printers, in the order the window lists them.
class ConnectionCatalog {
public:
    ConnectionCatalog(const Settings& settings, SystemDevices system, std::filesystem::path settingsFile = {});

    // The Connection Port list: the designed items in their order, then the
    // serial ports found, then the network printers.
    const std::vector<Connection>& List() const;

    // The serial ports found on the system, walked for the first time now if
    // nothing needed them before.
    const std::vector<SerialPortInfo>& SerialPorts() const;

    // What --port takes, what is typed into the window's list and a job's
    // printer: a label or name of a listed connection (case ignored, with or
    // without " 115200"), a found serial port by name or by any of its
    // paths, tcp:HOST[:PORT], file:PATH, a device path, or dnssd:INSTANCE,
    // the instance name exactly as announced, found by the shared browse
    // (the only name that browses).
    ResolvedConnection Resolve(const std::string& text) const;

    // The look at the network that dnssd: names and UUID pins share; one of
    // 3 s, made when first needed, unless another is given.
    PrinterBrowse& Browse() const { return *browse_; }
    const std::shared_ptr<PrinterBrowse>& SharedBrowse() const { return browse_; }
    void UseBrowse(std::shared_ptr<PrinterBrowse> browse) { browse_ = std::move(browse); }

    // One text per device, the same for every name that reaches it (a link
    // and its node, a network address however written), so that two names of
    // one device are told apart from two devices; USB is the printer it
    // finds when it opens.
    std::string DeviceIdentity(const Connection& connection) const;

    // Every device text this connection may reach: its DeviceIdentity and,
    // for a network printer named by a host name, that of each address the
    // name leads to now, since the connect takes any of them.
    std::vector<std::string> DeviceIdentities(const Connection& connection) const;

    // Why this connection's device is no printer connection (a folder, a
    // disk, a socket), as its open would refuse it; empty when it may be
    // opened. Told without opening anything.
    std::string Refusal(const Connection& connection) const;

    // The listed connection that reaches this serial port, if any: a designed
    // one whose node it is, or its own entry.
    const Connection* ConnectionOf(const SerialPortInfo& port) const;

    // Offers one more connection after those listed.
    void Append(Connection connection);

    // Lists the printers found on the network after everything else, each
    // once (one already listed, by its instance name, keeps its place).
    void AppendAnnounced(const std::vector<AnnouncedPrinter>& printers);

    // Connection names to what they reach, for the system's device.
    std::map<std::string, std::string> DeviceMap() const;

    // What the system's device needs to open this one connection as it
    // opens under DeviceMap(), with no serial port walked for a connection
    // that was resolved without them (tcp:, a device path).
    std::map<std::string, std::string> DeviceMapFor(const Connection& connection) const;

    // What a person can do about a failed open beyond the device's words:
    // why no USB printer was taken, with every one present; which setting
    // maps a connection whose device is missing. Empty when there is nothing to add.
    std::string ExplainOpenFailure(const PortTarget& target, const PortFailure& failure,
                                   VendorOverrideHint hint) const;

    const Settings& settings() const { return settings_; }
    const SystemDevices& System() const { return system_; }

private:
    struct Discovery;

    ResolvedConnection ResolveAnnounced(const std::string& text) const;

    // The ports found and the list they make, walked once on first use and
    // shared by the catalog's copies, which all stand for one look at the system.
    const Discovery& Found() const;
    // Every listed connection with this label or name.
    std::vector<Connection> ListedAs(const std::string& name, const std::vector<Connection>& list) const;
    Connection FoundSerial(const SerialPortInfo& port) const;
    // The port found at this path, if any, with no walk where the system can
    // tell by the one node.
    std::optional<SerialPortInfo> SerialPortAt(const std::string& path) const;
    // The designed items and the [network] printers (everything listed that
    // needs no walk), with what was appended, in list order.
    std::vector<Connection> Unwalked() const;
    static void AddToMap(std::map<std::string, std::string>& map, const std::vector<Connection>& list);

    Settings settings_;
    SystemDevices system_;
    std::filesystem::path settingsFile_;
    std::vector<Connection> designed_;
    std::vector<Connection> network_;
    std::vector<Connection> appended_;
    std::shared_ptr<Discovery> found_;
    std::shared_ptr<PrinterBrowse> browse_;
};

}  // namespace quav
