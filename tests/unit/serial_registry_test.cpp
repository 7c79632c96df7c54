/*
 * Feeds a registry held in memory to the serial port walk and checks the list that comes back,
 * then checks the name order the list follows. The port map alone decides which ports exist; the
 * interface class and device enumeration keys only add ids and a product text to a port already in
 * the map. The two constants below spell one device: the DeviceInstance stored under the first is
 * the second's path below the enumeration key.
 */
#include <gtest/gtest.h>

#include "discovery/registry_serial_walk.h"
#include "in_memory_registry.h"

namespace quav {
namespace {

const std::string kAdapterInterface =
    std::string(kComPortClassKey) + "\\##?#USB#VID_0403&PID_6001#A50285BI#{86e0d1e0-8089-11d0-9ce4-00a0c91ef5ad}";
const std::string kAdapter = std::string(kDeviceEnumKey) + "\\USB\\VID_0403&PID_6001\\A50285BI";

TEST(SerialRegistryWalk, NamesEveryPortAndDescribesThoseOfThePortsClass)
{
    InMemoryRegistry registry;
    // Stored ahead of COM1 and COM3 but expected last: ports sort by number, 1, 3, 12, where plain
    // text order would put COM12 before COM3.
    registry.SetString(kSerialCommKey, "\\Device\\VCP0", "COM12");
    registry.SetString(kSerialCommKey, "\\Device\\Serial0", "COM1");
    registry.SetString(kSerialCommKey, "\\Device\\Serial1", "COM3");
    registry.SetInteger(kSerialCommKey, "\\Device\\Odd", 7);  // not text: left out, the rest stays
    registry.SetString(kAdapterInterface, "DeviceInstance", "USB\\VID_0403&PID_6001\\A50285BI");
    registry.SetString(kAdapter, "FriendlyName", "USB Serial Port (COM12)");
    registry.SetString(kAdapter + "\\Device Parameters", "PortName", "COM12");
    // An unplugged adapter keeps its keys; its port is not in the map.
    const std::string gone = std::string(kDeviceEnumKey) + "\\USB\\VID_067B&PID_2303\\5&1a2b&0&2";
    registry.SetString(std::string(kComPortClassKey) + "\\##?#USB#VID_067B&PID_2303#5&1a2b&0&2#{x}", "DeviceInstance",
                       "USB\\VID_067B&PID_2303\\5&1a2b&0&2");
    registry.SetString(gone + "\\Device Parameters", "PortName", "COM9");

    const std::vector<SerialPortInfo> ports = ListSerialPortsInRegistry(registry);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].name, "COM1");
    EXPECT_EQ(ports[1].name, "COM3");
    // COM3 has no interface key, so it stays in the list without a product rather than being
    // dropped.
    EXPECT_EQ(ports[1].product, "");
    const SerialPortInfo& adapter = ports[2];
    EXPECT_EQ(adapter.name, "COM12");
    EXPECT_EQ(adapter.node, "\\\\.\\COM12");
    EXPECT_EQ(adapter.bus, "usb");
    EXPECT_EQ(adapter.vendorId, "0403");
    EXPECT_EQ(adapter.productId, "6001");
    EXPECT_EQ(adapter.serial, "A50285BI");
    EXPECT_EQ(adapter.product, "USB Serial Port (COM12)");
}

TEST(SerialRegistryWalk, NoSerialMapMeansNoPorts)
{
    EXPECT_TRUE(ListSerialPortsInRegistry(InMemoryRegistry()).empty());
}

TEST(SerialPortNames, CountAsPeopleDo)
{
    EXPECT_TRUE(NaturalLess("COM3", "COM12"));
    EXPECT_TRUE(NaturalLess("ttyS2", "ttyS10"));
    EXPECT_FALSE(NaturalLess("ttyS10", "ttyS2"));
    // Decided at the first differing letters, A before S, so the numbers are not reached.
    EXPECT_TRUE(NaturalLess("ttyACM0", "ttyS0"));
    EXPECT_TRUE(NaturalLess("COM1", "COM1a"));
}

}  // namespace
}  // namespace quav
