#include <gtest/gtest.h>

#include "fake_device.h"
#include "port/printer_port.h"
#include "port/routed_device.h"

namespace quav {
namespace {

using testing::BorrowedDevice;
using testing::FakeDevice;
using testing::RecordingHost;

// The system's nodes and the network, each a fake the test looks at; the
// addresses the network device was made for are kept in order.
struct Routes {
    FakeDevice node;
    FakeDevice network;
    std::vector<std::string> addresses;
    RoutedDevice device{{{"LPT1", "tcp:10.0.0.7:9100"}, {"COM1", "/dev/ttyS0"}, {"Desk", "tcp:"}},
                        [this] { return std::make_unique<BorrowedDevice>(node); },
                        [this](const NetworkAddress& address) {
                            addresses.push_back(address.Text());
                            return std::make_unique<BorrowedDevice>(network);
                        }};
};

// The connection's kind sends it on its way, not how its name or the text it
// is mapped to looks.
TEST(RoutedDevice, OpensEachConnectionOnTheDeviceOfItsKind)
{
    struct Case {
        PortTarget target;
        std::string nodeOpened;     // empty: the node device is not opened
        std::string networkOpened;  // empty: no network device is made
    };
    using enum ConnectionType;
    const Case cases[] = {
        {{"COM1", Serial, LineRules::Serial115200}, "COM1", ""},
        {{"LPT1", Network, LineRules::None}, "", "tcp:10.0.0.7:9100"},
        {{"tcp:10.0.0.9:9100", Network, LineRules::None}, "", "tcp:10.0.0.9:9100"},
        // Mapped to an address, yet no network printer: the system's device opens it.
        {{"LPT1", Parallel, LineRules::None}, "LPT1", ""},
        {{"tcp:10.0.0.9:9100", Serial, LineRules::Serial115200}, "tcp:10.0.0.9:9100", ""},
    };
    for (const Case& c : cases) {
        Routes routes;
        RecordingHost host;
        PrinterPort port(routes.device, host);
        EXPECT_TRUE(port.Open(c.target)) << c.target.name;
        EXPECT_EQ(routes.node.CountCalls("open"), c.nodeOpened.empty() ? 0 : 1) << c.target.name;
        if (!c.nodeOpened.empty()) {
            EXPECT_EQ(routes.node.CountCalls("open " + c.nodeOpened), 1) << c.target.name;
        }
        EXPECT_EQ(routes.addresses.size(), c.networkOpened.empty() ? 0u : 1u) << c.target.name;
        if (!c.networkOpened.empty()) {
            EXPECT_EQ(routes.addresses.front(), c.networkOpened);
            EXPECT_EQ(routes.network.CountCalls("open " + c.networkOpened), 1) << c.target.name;
        }
        // Everything after the open goes to the device that opened it.
        ASSERT_TRUE(port.Write("ab", 2));
        EXPECT_EQ((c.nodeOpened.empty() ? routes.network : routes.node).received, "ab") << c.target.name;
    }
}

TEST(RoutedDevice, NetworkPrinterMappedToAnUnreadableAddressFailsWithItsName)
{
    Routes routes;
    RecordingHost host;
    PrinterPort port(routes.device, host);
    EXPECT_FALSE(port.Open({"Desk", ConnectionType::Network, LineRules::None}));
    EXPECT_EQ(port.LastFailure().kind, PortFailure::Kind::OpenFailed);
    EXPECT_EQ(port.LastFailure().detail.rfind("Desk: ", 0), 0u) << port.LastFailure().detail;
    EXPECT_NE(port.LastFailure().detail.find("host is missing"), std::string::npos) << port.LastFailure().detail;
    EXPECT_TRUE(routes.addresses.empty());
    EXPECT_EQ(routes.node.CountCalls("open"), 0);
}

}  // namespace
}  // namespace quav
