/*
 * Checks which connections are offered beside the configured ports: serial ports found on the
 * system and printers named in the settings, merged into one map by label.
 */
#include <gtest/gtest.h>

#include "port/extra_connections.h"

namespace quav {
namespace {

TEST(ExtraConnections, FoundSerialPortsThenNetworkPrintersEachUnderItsLabel)
{
    Settings settings;
    settings.ports = {{"COM1", "/dev/ttyS0"}, {"LPT1", "/dev/lp0"}};
    settings.networkPrinters = {{"Shipping desk", "tcp:10.0.0.5:9100"}};
    // ttyS0 is dropped because COM1 already points at its node. ttyUSB0 is labelled with its short
    // name and a speed, but its by-id node is what gets opened.
    std::vector<SerialPortInfo> serial(2);
    serial[0].name = "ttyS0";  // COM1 already: not offered twice
    serial[0].node = serial[0].systemNode = "/dev/ttyS0";
    serial[1].name = "ttyUSB0";
    serial[1].node = "/dev/serial/by-id/usb-FTDI-if00-port0";
    serial[1].systemNode = "/dev/ttyUSB0";

    const std::vector<ExtraConnection> extras = ExtraConnections(settings, serial);
    ASSERT_EQ(extras.size(), 2u);
    EXPECT_EQ(extras[0].label, "ttyUSB0 115200");
    EXPECT_EQ(extras[1].label, "Shipping desk");

    const auto ports = WithExtraConnections(settings.ports, extras);
    EXPECT_EQ(ports.at("ttyUSB0 115200"), "/dev/serial/by-id/usb-FTDI-if00-port0");
    EXPECT_EQ(ports.at("Shipping desk"), "tcp:10.0.0.5:9100");
    EXPECT_EQ(extras[0].kind, DeviceKind::Serial);
    EXPECT_EQ(extras[1].kind, DeviceKind::Unknown);
    EXPECT_EQ(ports.at("COM1"), "/dev/ttyS0");
}

}  // namespace
}  // namespace quav
