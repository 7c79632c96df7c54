/*
 * Checks how serial ports are listed from a fake device tree that also holds terminals which are
 * no ports, and how one port is looked up. FindSerialPort searches a list made earlier, while
 * SystemSerialPortAt is given only a path; the second test holds its answers to those of the list.
 */
#include <gtest/gtest.h>

#include <optional>

#include "discovery/serial_ports.h"
#include "fixtures.h"
#include "testbed.h"

namespace quav::ostest {
namespace {

TEST(SerialDiscovery, ListsPortsWithARealParentAndTheirStablePaths)
{
    Testbed bed;
    bed.AddFromString(kSerialPortsAndDecoys);

    const std::vector<SerialPortInfo> ports = ListSystemSerialPorts();
    // An ASSERT, because the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(ports.size(), 2u);

    EXPECT_EQ(ports[0].name, "ttyS0");
    EXPECT_EQ(ports[0].node, "/dev/ttyS0");
    EXPECT_EQ(ports[0].bus, "platform");
    EXPECT_EQ(ports[0].vendorId, "");

    const SerialPortInfo& adapter = ports[1];
    EXPECT_EQ(adapter.name, "ttyUSB0");
    // The adapter has a stable path, so that becomes its node and the plain one moves to
    // systemNode; ttyS0 above is listed under its plain node.
    EXPECT_EQ(adapter.node, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_EQ(adapter.systemNode, "/dev/ttyUSB0");
    EXPECT_EQ(adapter.bus, "usb");
    EXPECT_EQ(adapter.vendorId, "0403");
    EXPECT_EQ(adapter.productId, "6001");
    EXPECT_EQ(adapter.product, "FT232R USB UART");
    EXPECT_EQ(adapter.serial, "A50285BI");

    // The result points into the list itself, so addresses are compared and the list must outlive
    // the pointer. Names match in either case.
    EXPECT_EQ(FindSerialPort(ports, "TTYUSB0"), &adapter);
    EXPECT_EQ(FindSerialPort(ports, "/dev/ttyUSB0"), &adapter);
    EXPECT_EQ(FindSerialPort(ports, adapter.node), &adapter);
    EXPECT_EQ(FindSerialPort(ports, "ttyS1"), nullptr);
}

// Found by its one node, a port is what the list says of it, and a node the
// list leaves out (no UART behind it, a virtual terminal) is no port there either.
TEST(SerialDiscovery, FindsThePortAtANodeAsTheListHasIt)
{
    Testbed bed;
    bed.AddFromString(kSerialPortsAndDecoys);
    const std::vector<SerialPortInfo> ports = ListSystemSerialPorts();
    ASSERT_EQ(ports.size(), 2u);

    // The first three paths lead to the two listed ports, two of them to the same adapter. The
    // rest are in neither answer.
    for (const char* path : {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                             "/dev/ttyS1", "/dev/tty1", "/dev/ptmx", "/dev/ttyS9"}) {
        const std::optional<SerialPortInfo> port = SystemSerialPortAt(path);
        const SerialPortInfo* listed = FindSerialPort(ports, path);
        // Both must agree on whether there is a port; past this line and the check below, both can
        // be read.
        ASSERT_EQ(port.has_value(), listed != nullptr) << path;
        if (!listed)
            continue;
        EXPECT_EQ(port->name, listed->name) << path;
        EXPECT_EQ(port->node, listed->node) << path;
        EXPECT_EQ(port->systemNode, listed->systemNode) << path;
        EXPECT_EQ(port->vendorId, listed->vendorId) << path;
        EXPECT_EQ(port->serial, listed->serial) << path;
    }
}

}  // namespace
}  // namespace quav::ostest
