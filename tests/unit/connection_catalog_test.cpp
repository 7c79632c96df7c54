#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "connection/connection_catalog.h"

namespace quav {
namespace {

SerialPortInfo Found(std::string name, std::string node, std::string systemNode)
{
    SerialPortInfo port;
    port.name = std::move(name);
    port.node = std::move(node);
    port.systemNode = std::move(systemNode);
    return port;
}

const std::string kById = "/dev/serial/by-id/usb-FTDI-if00-port0";

std::vector<SerialPortInfo> FoundPorts()
{
    return {Found("ttyS0", "/dev/ttyS0", "/dev/ttyS0"), Found("ttyACM0", "/dev/ttyACM0", "/dev/ttyACM0"),
            Found("ttyUSB0", kById, "/dev/ttyUSB0")};
}

// How often the catalog asked the system, by walking every port or by one node.
struct Asked {
    int walks = 0;
    int nodes = 0;
};

// A Linux-like system: COM1 is ttyS0, a USB adapter has a stable link, and
// ttyACM0 is also the name of a network printer written before it was plugged
// in. With `asked`, the system counts its walks and finds a port by its node
// (reached from either of its paths or from the other link /dev/ttyFTDI).
ConnectionCatalog Catalog(Asked* asked = nullptr)
{
    Settings settings;
    settings.ports = DefaultPortMap();
    settings.ports["COM1"] = "/dev/ttyS0";
    settings.ports["LPT1"] = "tcp:10.0.0.7:9100";
    settings.networkPrinters = {
        {"Shipping desk", "tcp:10.0.0.5:9100"}, {"ttyACM0", "tcp:10.0.0.6:9100"}, {"ttyS0", "tcp:10.0.0.8:9100"}};
    SystemDevices system;
    system.serialPorts = [asked] {
        if (asked)
            ++asked->walks;
        return FoundPorts();
    };
    if (asked)
        system.serialPortAt = [asked](const std::string& path) -> std::optional<SerialPortInfo> {
            ++asked->nodes;
            const std::string node = path == "/dev/ttyFTDI" ? kById : path;
            for (const SerialPortInfo& port : FoundPorts())
                if (port.node == node || port.systemNode == node)
                    return port;
            return std::nullopt;
        };
    system.identity = [](const std::string& path) { return path == kById ? std::string("/dev/ttyUSB0") : path; };
    system.classifyPath = [](const std::string& path) {
        if (path.rfind("/dev/usb/lp", 0) == 0)
            return DeviceKind::UsbPrinter;
        return path.rfind("/dev/lp", 0) == 0 ? DeviceKind::Parallel : DeviceKind::Unknown;
    };
    return ConnectionCatalog(settings, system, "/home/u/.config/quav-download-tool/settings.toml");
}

TEST(ConnectionCatalog, ListsTheDesignedItemsThenPortsFoundThenNetworkPrinters)
{
    const ConnectionCatalog catalog = Catalog();
    const std::vector<std::string> expected{"USB",          "LPT1",           "COM1 115200",   "COM2 115200",
                                            "COM3 115200",  "COM4 115200",    "COM5 115200",   "COM6 115200",
                                            "COM7 115200",  "COM8 115200",    "ttyACM0 115200", "ttyUSB0 115200",
                                            "Shipping desk", "ttyACM0",       "ttyS0"};
    const auto& list = catalog.List();
    std::vector<std::string> labels;
    for (const Connection& connection : list)
        labels.push_back(connection.label);
    // ttyS0 is COM1 already: it is shown once, as COM1.
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(list[1].type, ConnectionType::Network);  // LPT1 = "tcp:..."
    EXPECT_EQ(list[1].target, "tcp:10.0.0.7:9100");
    EXPECT_EQ(list[8].line, LineRules::AsTheSystemHasThem);
    EXPECT_EQ(list[11].target, "/dev/ttyUSB0");
    EXPECT_EQ(list[12].settingsKey, "network.Shipping desk");
    EXPECT_EQ(catalog.DeviceMap().at("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(catalog.DeviceMap().at("Shipping desk"), "tcp:10.0.0.5:9100");
    EXPECT_EQ(catalog.DeviceMap().at("COM1"), "/dev/ttyS0");
}

TEST(ConnectionCatalog, ResolvesEveryWayOfNamingAConnection)
{
    const ConnectionCatalog catalog = Catalog();
    struct Case {
        std::string text;
        std::string name;  // what the port opens it by
        ConnectionType type;
        LineRules line;
    };
    const Case cases[] = {
        {"USB", "", ConnectionType::Usb, LineRules::None},
        {"lpt1", "LPT1", ConnectionType::Network, LineRules::None},
        {"COM3", "COM3", ConnectionType::Serial, LineRules::Serial115200},
        {"com3 115200", "COM3", ConnectionType::Serial, LineRules::Serial115200},
        {"COM7 115200", "COM7", ConnectionType::Serial, LineRules::AsTheSystemHasThem},
        // A port found, by its name, its system node and its stable link.
        {"ttyUSB0", "ttyUSB0", ConnectionType::Serial, LineRules::Serial115200},
        {"ttyusb0 115200", "ttyUSB0", ConnectionType::Serial, LineRules::Serial115200},
        {"/dev/ttyUSB0", "ttyUSB0", ConnectionType::Serial, LineRules::Serial115200},
        {kById, "ttyUSB0", ConnectionType::Serial, LineRules::Serial115200},
        // Behind COM1, yet it keeps its own name when asked for by it.
        {"/dev/ttyS0", "ttyS0", ConnectionType::Serial, LineRules::Serial115200},
        {"shipping DESK", "Shipping desk", ConnectionType::Network, LineRules::None},
        {"tcp:10.0.0.9", "tcp:10.0.0.9:9100", ConnectionType::Network, LineRules::None},
        {"file:out.bin", "out.bin", ConnectionType::File, LineRules::None},
        {"/dev/lp7", "/dev/lp7", ConnectionType::Parallel, LineRules::None},
        {"/dev/usb/lp0", "/dev/usb/lp0", ConnectionType::Usb, LineRules::None},
    };
    for (const Case& c : cases) {
        const ResolvedConnection resolved = catalog.Resolve(c.text);
        ASSERT_TRUE(resolved.ok()) << c.text << ": " << resolved.error;
        const PortTarget port = resolved.connection->Port();
        EXPECT_EQ(port.name, c.name) << c.text;
        EXPECT_EQ(port.type, c.type) << c.text;
        EXPECT_EQ(port.line, c.line) << c.text;
        EXPECT_EQ(port.WaitsForClearToSend(), c.type == ConnectionType::Serial) << c.text;
        // A USB printer given by its node is one; the USB item's is found when it opens.
        EXPECT_EQ(port.usbPrinterNode, c.type == ConnectionType::Usb && !c.name.empty()) << c.text;
    }

    const auto sameDevice = [&](const std::string& a, const std::string& b) {
        return catalog.DeviceIdentity(*catalog.Resolve(a).connection) ==
               catalog.DeviceIdentity(*catalog.Resolve(b).connection);
    };
    EXPECT_TRUE(sameDevice("ttyUSB0", kById));
    EXPECT_TRUE(sameDevice("/dev/ttyS0", "COM1"));
    EXPECT_TRUE(sameDevice("LPT1", "tcp:10.0.0.7"));
    EXPECT_TRUE(sameDevice("USB", "usb"));
    EXPECT_TRUE(sameDevice("tcp:Label-7.example", "tcp:label-7.example:9100"));
    EXPECT_TRUE(sameDevice("file:/dev/ttyS0", "COM1"));
    EXPECT_FALSE(sameDevice("COM1", "COM2"));
    EXPECT_FALSE(sameDevice("Shipping desk", "LPT1"));
}

TEST(ConnectionCatalog, WalksThePortsOnlyForWhatNeedsThem)
{
    const struct {
        std::string text;
        bool walks;
        std::string name;  // what it opens by; empty: refused
    } cases[] = {
        {"file:/tmp/out.bin", false, "/tmp/out.bin"},
        {"tcp:10.0.0.9", false, "tcp:10.0.0.9:9100"},
        {"tcp:", false, ""},
        {"/dev/lp7", false, "/dev/lp7"},
        // A port found by its node keeps the name the list gives it; a link
        // the list does not name it by stays a path.
        {"/dev/ttyUSB0", false, "ttyUSB0"},
        {kById, false, "ttyUSB0"},
        {"/dev/ttyFTDI", false, "/dev/ttyFTDI"},
        {"COM1", true, "COM1"},
        {"USB", true, ""},
        {"ttyUSB0", true, "ttyUSB0"},
        {"Shipping desk", true, "Shipping desk"},
        {"ttyACM0", true, ""},  // a [network] name that a port found has taken
        {"COM9", true, ""},
    };
    for (const auto& c : cases) {
        Asked asked;
        const ConnectionCatalog catalog = Catalog(&asked);
        const ResolvedConnection resolved = catalog.Resolve(c.text);
        EXPECT_EQ(asked.walks, c.walks ? 1 : 0) << c.text;
        EXPECT_EQ(resolved.ok() ? resolved.connection->Port().name : std::string(), c.name) << c.text;
        if (!resolved.ok())
            continue;
        // The device opens it by what the whole list would map it to.
        const auto one = catalog.DeviceMapFor(*resolved.connection);
        EXPECT_EQ(asked.walks, c.walks ? 1 : 0) << c.text;
        const auto all = catalog.DeviceMap();
        const std::string& name = resolved.connection->Name();
        EXPECT_EQ(one.count(name) ? one.at(name) : "", all.count(name) ? all.at(name) : "") << c.text;
        // One printer by either spelling, told without the walk too.
        if (c.text == kById) {
            EXPECT_EQ(catalog.DeviceIdentity(*resolved.connection),
                      catalog.DeviceIdentity(*catalog.Resolve("/dev/ttyUSB0").connection));
        }
    }
}

TEST(ConnectionCatalog, WalksOnceForAListAndEveryCopy)
{
    Asked asked;
    const ConnectionCatalog catalog = Catalog(&asked);
    const ConnectionCatalog copy = catalog;
    EXPECT_EQ(asked.walks, 0);
    EXPECT_EQ(catalog.List().size(), 15u);
    EXPECT_EQ(copy.SerialPorts().size(), 3u);
    EXPECT_TRUE(copy.Resolve("ttyUSB0").ok());
    EXPECT_EQ(asked.walks, 1);

    // What is offered later is listed after what was found, in that catalog alone.
    ConnectionCatalog grown = catalog;
    grown.Append({"/dev/ttyX", "/dev/ttyX", ConnectionType::Serial, LineRules::Serial115200});
    EXPECT_EQ(grown.List().back().label, "/dev/ttyX");
    EXPECT_EQ(catalog.List().size(), 15u);
    EXPECT_EQ(asked.walks, 1);
}

TEST(ConnectionCatalog, RefusesWhatNamesNoConnectionOrTwo)
{
    const ConnectionCatalog catalog = Catalog();
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"file:", "--port file: needs a file name"},
        {"COM9", "unknown port \"COM9\""},
        {"tcp:", "--port"},
        // A network printer named as a port found since: both are named.
        {"ttyACM0", "\"ttyACM0\" names both the serial port ttyACM0 (/dev/ttyACM0) and the network printer "
                    "network.ttyACM0 (tcp:10.0.0.6:9100); rename the network printer in "
                    "/home/u/.config/quav-download-tool/settings.toml"},
        {"ttyS0", "\"ttyS0\" names both the network printer network.ttyS0 (tcp:10.0.0.8:9100) and the serial port "
                  "ttyS0 (/dev/ttyS0)"},
    };
    for (const auto& c : cases) {
        const ResolvedConnection resolved = catalog.Resolve(c.text);
        EXPECT_FALSE(resolved.ok()) << c.text;
        EXPECT_NE(resolved.error.find(c.says), std::string::npos) << resolved.error;
    }
}

TEST(ConnectionCatalog, ExplainsAMissingDeviceByItsSettingAndUsbOnce)
{
    Settings settings;
    settings.ports = DefaultPortMap();
    settings.ports["LPT1"] = "/dev/lp9";
    const ConnectionCatalog catalog(settings, {}, "/home/u/settings.toml");
    PortFailure missing{PortFailure::Kind::OpenFailed, "/dev/lp9: no such device", DeviceError::Missing};

    EXPECT_EQ(catalog.ExplainOpenFailure(PortTargetOfIndex(kPortIndexLpt1), missing, VendorOverrideHint::CommandLine),
              "LPT1 opens /dev/lp9, as ports.LPT1 in /home/u/settings.toml says: set it there to the device the "
              "printer is on.");
    const std::string byDefault =
        catalog.ExplainOpenFailure(PortTargetOfIndex(2), missing, VendorOverrideHint::CommandLine);
    EXPECT_NE(byDefault.find("COM2 115200 opens " + DefaultPortMap().at("COM2") + " by default: set ports.COM2 in "),
              std::string::npos)
        << byDefault;
    EXPECT_EQ(catalog.ExplainOpenFailure(PortTargetOfIndex(2), {PortFailure::Kind::OpenFailed, "", DeviceError::Busy},
                                         VendorOverrideHint::CommandLine),
              "");

    // After the port's "no USB printer was found", no other line says so again.
    const std::string usb =
        catalog.ExplainOpenFailure(PortTargetOfIndex(kPortIndexUsb), missing, VendorOverrideHint::CommandLine);
    EXPECT_NE(usb.find("placeholder"), std::string::npos) << usb;
    EXPECT_NE(usb.find("check the cable"), std::string::npos) << usb;
    std::string lower = usb;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("no usb printer"), std::string::npos) << usb;
}

}  // namespace
}  // namespace quav
