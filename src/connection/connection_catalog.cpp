#include "connection/connection_catalog.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <system_error>

#include "connection/announced_connection.h"
#include "connection/printer_browse.h"
#include "net/network_address.h"
#include "port/connection_refusal.h"
#include "text/utf8_path.h"

namespace quav {
namespace {

bool HasPathSeparator(const std::string& text)
{
    return text.find('/') != std::string::npos || text.find('\\') != std::string::npos;
}

// The same printer on the network, however its address was written: a
// numeric host in its one form, a name in lower case.
std::string NetworkIdentity(const std::string& target)
{
    std::string error;
    auto address = ParseNetworkAddress(target, error);
    if (!address)
        return target;
    if (auto numeric = NumericHostForm(address->host))
        address->host = std::move(*numeric);
    else
        std::transform(address->host.begin(), address->host.end(), address->host.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "tcp " + address->Text();
}

const std::string& SystemNodeOf(const SerialPortInfo& port)
{
    return port.systemNode.empty() ? port.node : port.systemNode;
}

ConnectionType TypeOfDevice(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Serial:
        return ConnectionType::Serial;
    case DeviceKind::UsbPrinter:
        return ConnectionType::Usb;
    case DeviceKind::Parallel:
    case DeviceKind::Unknown:
        break;
    }
    // A path of no known kind is opened plainly, as a parallel port is: no
    // line settings, no clear-to-send.
    return ConnectionType::Parallel;
}

constexpr std::chrono::milliseconds kDefaultBrowseTime{3000};

}  // namespace

struct ConnectionCatalog::Discovery {
    std::once_flag walked;
    std::vector<SerialPortInfo> ports;
    std::vector<Connection> list;
};

ConnectionCatalog::ConnectionCatalog(const Settings& settings, SystemDevices system,
                                     std::filesystem::path settingsFile) :
    settings_(settings),
    system_(std::move(system)),
    settingsFile_(std::move(settingsFile)),
    found_(std::make_shared<Discovery>()),
    browse_(std::make_shared<PrinterBrowse>(system_.browsePrinters, kDefaultBrowseTime))
{
    for (const DesignedPort& designed : DesignedPorts()) {
        Connection connection;
        connection.label = designed.label;
        connection.name = designed.name;
        connection.type = designed.type;
        connection.line = designed.line;
        connection.portIndex = designed.portIndex;
        if (designed.type == ConnectionType::Usb) {
            connection.settingsKey = "usb_vendor_id";
        } else {
            connection.settingsKey = "ports." + std::string(designed.name);
            const auto mapped = settings.ports.find(std::string(designed.name));
            connection.target = mapped != settings.ports.end() ? mapped->second : std::string();
            // A designed name mapped to a network printer is one, wherever it is used.
            if (IsNetworkPort(connection.target)) {
                connection.type = ConnectionType::Network;
                connection.line = LineRules::None;
            }
        }
        designed_.push_back(std::move(connection));
    }
    for (const NetworkPrinter& printer : settings.networkPrinters) {
        network_.push_back({printer.name, printer.address, ConnectionType::Network, LineRules::None, {},
                            "network." + printer.name});
        network_.back().uuid = printer.uuid;
    }
}

const ConnectionCatalog::Discovery& ConnectionCatalog::Found() const
{
    std::call_once(found_->walked, [this] {
        Discovery& found = *found_;
        found.ports = system_.serialPorts();
        found.list = designed_;
        // A port found on the system that a designed item reaches is that item,
        // listed once under its designed name.
        for (const SerialPortInfo& port : found.ports) {
            const bool reached = std::any_of(designed_.begin(), designed_.end(), [&](const Connection& c) {
                return c.type != ConnectionType::Network && !c.target.empty() &&
                       (system_.identity(c.target) == system_.identity(port.node) ||
                        system_.identity(c.target) == system_.identity(port.systemNode));
            });
            if (!reached)
                found.list.push_back(FoundSerial(port));
        }
        found.list.insert(found.list.end(), network_.begin(), network_.end());
        found.list.insert(found.list.end(), appended_.begin(), appended_.end());
    });
    return *found_;
}

const std::vector<Connection>& ConnectionCatalog::List() const
{
    return Found().list;
}

const std::vector<SerialPortInfo>& ConnectionCatalog::SerialPorts() const
{
    return Found().ports;
}

void ConnectionCatalog::Append(Connection connection)
{
    // The walk stays shared with the copies; the list grows in this catalog alone.
    const Discovery& found = Found();
    auto grown = std::make_shared<Discovery>();
    std::call_once(grown->walked, [] {});
    grown->ports = found.ports;
    grown->list = found.list;
    grown->list.push_back(connection);
    appended_.push_back(std::move(connection));
    found_ = std::move(grown);
}

void ConnectionCatalog::AppendAnnounced(const std::vector<AnnouncedPrinter>& printers)
{
    for (const AnnouncedPrinter& printer : printers) {
        Connection connection = AnnouncedConnection(printer);
        const std::vector<Connection>& listed = List();
        const bool known = std::any_of(listed.begin(), listed.end(),
                                       [&](const Connection& c) { return c.Name() == connection.Name(); });
        if (!known)
            Append(std::move(connection));
    }
}

std::vector<Connection> ConnectionCatalog::Unwalked() const
{
    std::vector<Connection> list = designed_;
    list.insert(list.end(), network_.begin(), network_.end());
    list.insert(list.end(), appended_.begin(), appended_.end());
    return list;
}

std::optional<SerialPortInfo> ConnectionCatalog::SerialPortAt(const std::string& path) const
{
    if (!system_.serialPortAt) {
        const SerialPortInfo* found = FindSerialPort(SerialPorts(), path);
        return found ? std::optional<SerialPortInfo>(*found) : std::nullopt;
    }
    // Found by its node, it must still be named as the list would name it:
    // by its system node or its stable path, not by any other link to it.
    const std::optional<SerialPortInfo> port = system_.serialPortAt(path);
    if (!port || !FindSerialPort({*port}, path))
        return std::nullopt;
    return port;
}

Connection ConnectionCatalog::FoundSerial(const SerialPortInfo& port) const
{
    // Opened by the name people know ("ttyUSB0", "COM12") at the system's own
    // node: found just now, it is the device its stable path leads to.
    return {port.name + " 115200", SystemNodeOf(port), ConnectionType::Serial, LineRules::Serial115200, port.name, {}};
}

std::vector<Connection> ConnectionCatalog::ListedAs(const std::string& name,
                                                    const std::vector<Connection>& list) const
{
    const std::string key = ConnectionNameKey(name);
    std::vector<Connection> named;
    for (const Connection& connection : list)
        if (ConnectionNameKey(connection.label) == key || ConnectionNameKey(connection.Name()) == key)
            named.push_back(connection);
    return named;
}

const Connection* ConnectionCatalog::ConnectionOf(const SerialPortInfo& port) const
{
    for (const Connection& connection : List()) {
        if (connection.type == ConnectionType::Serial && !connection.target.empty() &&
            (system_.identity(connection.target) == system_.identity(port.node) ||
             system_.identity(connection.target) == system_.identity(port.systemNode)))
            return &connection;
    }
    return nullptr;
}

ResolvedConnection ConnectionCatalog::ResolveAnnounced(const std::string& text) const
{
    ResolvedConnection result;
    const std::string instance = text.substr(std::string(kAnnouncedPortPrefix).size());
    if (instance.empty()) {
        result.error = "--port dnssd: needs a printer's instance name as quav discover lists it, as in "
                       "dnssd:Office printer";
        return result;
    }
    browse_->WantInstance(instance);
    const BrowseResult seen = browse_->Current();
    if (const AnnouncedPrinter* printer = FindAnnounced(seen.printers, instance); printer && !printer->addresses.empty()) {
        result.connection = AnnouncedConnection(*printer);
        // What it announced now is what every send to it is held to.
        result.connection->uuid = printer->Uuid();
        return result;
    }
    if (!seen.status.ok()) {
        result.trouble = ResolvedConnection::Trouble::NotBrowsable;
        result.error = text + ": " + seen.status.text;
        return result;
    }
    const long long tenths = (seen.browsed.count() + 50) / 100;
    result.trouble = ResolvedConnection::Trouble::NotAnnounced;
    result.error = "no printer announces \"" + instance + "\" on this network: browsed " +
                   std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s for " +
                   kRawPrinterServiceType + " (the --net-timeout)";
    if (!seen.printers.empty()) {
        std::string names;
        for (std::size_t i = 0; i < seen.printers.size() && i < 5; ++i)
            names += (i ? ", \"" : "\"") + seen.printers[i].instance + "\"";
        result.error += "; found " + names + (seen.printers.size() > 5 ? " and more" : "");
    }
    result.error += "; quav discover lists the names announced, exactly as dnssd: takes them";
    return result;
}

ResolvedConnection ConnectionCatalog::Resolve(const std::string& text) const
{
    if (IsAnnouncedPort(text))
        return ResolveAnnounced(text);
    ResolvedConnection result;
    if (text.rfind("file:", 0) == 0) {
        const std::string path = text.substr(5);
        if (path.empty()) {
            result.error = "--port file: needs a file name, as in file:out.bin";
            return result;
        }
        result.connection = Connection{path, path, ConnectionType::File, LineRules::None};
        result.unusable = Refusal(*result.connection);
        return result;
    }
    if (IsNetworkPort(text)) {
        std::string error;
        const auto address = ParseNetworkAddress(text, error);
        if (!address) {
            result.error = "--port " + error;
            return result;
        }
        result.connection = Connection{address->Text(), address->Text(), ConnectionType::Network, LineRules::None};
        return result;
    }

    // A path names no listed connection (no name holds a separator) and at
    // most the one port at its node: it is resolved without the walk.
    const bool byPath = HasPathSeparator(text);
    std::optional<SerialPortInfo> found;
    if (byPath) {
        found = SerialPortAt(text);
    } else if (const SerialPortInfo* byName = FindSerialPort(SerialPorts(), text)) {
        found = *byName;
    }
    std::vector<Connection> named = ListedAs(text, byPath ? Unwalked() : List());
    // A network printer's name may also be a port found on this system since
    // the settings were written: which one is meant, only the user knows.
    const auto isFound = [&](const Connection& c) { return c.type == ConnectionType::Serial && c.Name() == found->name; };
    if (found && std::none_of(named.begin(), named.end(), isFound) &&
        std::any_of(named.begin(), named.end(), [](const Connection& c) { return !c.IsDesigned(); }))
        named.push_back(FoundSerial(*found));
    if (named.size() > 1) {
        const auto describe = [](const Connection& c) {
            if (c.type == ConnectionType::Network && !c.IsDesigned())
                return "the network printer " + c.settingsKey + " (" + c.target + ")";
            if (!c.IsDesigned())
                return "the serial port " + c.Name() + " (" + c.target + ")";
            return c.Name() + " (" + c.target + ")";
        };
        result.error = "\"" + text + "\" names both " + describe(named[0]) + " and " + describe(named[1]) +
                       "; rename the network printer" +
                       (settingsFile_.empty() ? std::string() : " in " + Utf8Path(settingsFile_));
        return result;
    }
    if (!named.empty()) {
        result.connection = named.front();
        result.unusable = Refusal(*result.connection);
        return result;
    }
    // A port found on the system, by name or by any of its paths, also when
    // a designed item reaches it: the serial rules apply as to COM1 to COM8.
    if (found) {
        result.connection = FoundSerial(*found);
        result.unusable = Refusal(*result.connection);
        return result;
    }
    if (!byPath) {
        result.error = "unknown port \"" + text +
                       "\": use USB, LPT1, COM1 to COM8, a serial port that quav ports lists, a device path, "
                       "tcp:HOST[:PORT], a [network] name from the settings, dnssd:NAME of a printer found on the "
                       "network or file:PATH";
        return result;
    }

    // A device given by path keeps the rules of its kind and the name the
    // user gave it in every message. Windows device names ("\\.\COM12") are
    // no files, so the kind is asked first.
    const DeviceKind kind = system_.classifyPath(text);
    std::error_code ec;
    const std::filesystem::path path = PathFromUtf8(text);
    if (const auto refusal = RefuseAsConnection(text))
        result.unusable = *refusal;
    else if (kind == DeviceKind::Unknown && std::filesystem::exists(path, ec))
        result.unusable =
            text + " is not a serial port or a printer; to write the stream into a file use --port file:" + text;
    // A path that does not exist is left to the device, whose open fails
    // with the system's reason.
    const ConnectionType type = TypeOfDevice(kind);
    result.connection = Connection{text, text, type,
                                   type == ConnectionType::Serial ? LineRules::Serial115200 : LineRules::None};
    return result;
}

std::string ConnectionCatalog::DeviceIdentity(const Connection& connection) const
{
    switch (connection.type) {
    case ConnectionType::Usb:
        if (connection.target.empty())
            return "usb";
        break;
    case ConnectionType::Network:
        return NetworkIdentity(connection.target);
    case ConnectionType::File:  // a file: target and a port can name one device
    case ConnectionType::Serial:
    case ConnectionType::Parallel:
        break;
    }
    if (connection.target.empty())
        return "unmapped " + connection.Name();
    return "device " + system_.identity(connection.target);
}

std::vector<std::string> ConnectionCatalog::DeviceIdentities(const Connection& connection) const
{
    std::vector<std::string> identities{DeviceIdentity(connection)};
    if (connection.type != ConnectionType::Network)
        return identities;
    std::string error;
    const auto address = ParseNetworkAddress(connection.target, error);
    if (!address || NumericHostForm(address->host))
        return identities;
    for (const std::string& number : system_.hostAddresses(address->host)) {
        std::string identity = NetworkIdentity(NetworkAddress{number, address->port}.Text());
        if (std::find(identities.begin(), identities.end(), identity) == identities.end())
            identities.push_back(std::move(identity));
    }
    return identities;
}

std::string ConnectionCatalog::Refusal(const Connection& connection) const
{
    // A named connection or a file: port may lead to a FIFO, a plain file or
    // any character device; only what is no stream at all is refused.
    if (connection.type == ConnectionType::Network || connection.target.empty())
        return {};
    return RefuseAsConnection(connection.target).value_or(std::string());
}

std::map<std::string, std::string> ConnectionCatalog::DeviceMap() const
{
    std::map<std::string, std::string> map;
    // Every port found, listed or not, so that each opens by its name.
    for (const SerialPortInfo& port : SerialPorts())
        map[port.name] = SystemNodeOf(port);
    AddToMap(map, List());
    return map;
}

std::map<std::string, std::string> ConnectionCatalog::DeviceMapFor(const Connection& connection) const
{
    // A name from the settings was resolved with the walk already done.
    if (connection.IsDesigned() || !connection.settingsKey.empty())
        return DeviceMap();
    // Any other name is none that a port found elsewhere could take: only the
    // one connection (a port found by its node opens by its name) and what the
    // list maps on top of it matter.
    std::map<std::string, std::string> map;
    if (!connection.target.empty() && connection.Name() != connection.target)
        map[connection.Name()] = connection.target;
    AddToMap(map, Unwalked());
    return map;
}

void ConnectionCatalog::AddToMap(std::map<std::string, std::string>& map, const std::vector<Connection>& list)
{
    for (const Connection& connection : list)
        if (!connection.target.empty())
            map[connection.Name()] = connection.target;
}

std::string ConnectionCatalog::ExplainOpenFailure(const PortTarget& target, const PortFailure& failure,
                                                  VendorOverrideHint hint) const
{
    if (failure.kind != PortFailure::Kind::OpenFailed || failure.cause != DeviceError::Missing)
        return {};
    if (target.type == ConnectionType::Usb && target.name.empty())
        return ExplainNoUsbPrinter(settings_, settingsFile_, system_.usbPrinters(settings_.usbVendorId), hint);
    const std::vector<Connection> list = Unwalked();
    const auto listed = std::find_if(list.begin(), list.end(), [&](const Connection& c) {
        return c.type != ConnectionType::Usb && c.Name() == target.name && !c.settingsKey.empty();
    });
    if (listed == list.end())
        return {};
    const std::string file = settingsFile_.empty() ? std::string("the settings file") : Utf8Path(settingsFile_);
    const auto defaults = DefaultPortMap();
    const auto byDefault = defaults.find(listed->Name());
    if (byDefault != defaults.end() && byDefault->second == listed->target)
        return listed->label + " opens " + listed->target + " by default: set " + listed->settingsKey + " in " +
               file + " to the device the printer is on.";
    return listed->label + " opens " + listed->target + ", as " + listed->settingsKey + " in " + file +
           " says: set it there to the device the printer is on.";
}

}  // namespace quav
