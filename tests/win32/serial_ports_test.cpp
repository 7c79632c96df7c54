/*
 * Writes serial port entries into the registry, then checks what the port listing makes of them.
 * One test reads back the details found for COM12 and has the quav program send a command there;
 * the other registers COM1 and expects a single match in the connection catalog and a remark in
 * the output of quav ports. Both write their keys before listing and keep them in scope while the
 * child program runs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "child_process.h"
#include "commands/printer_commands.h"
#include "config_folder.h"
#include "connection/system_connections.h"
#include "discovery/registry_serial_walk.h"
#include "discovery/serial_ports.h"
#include "scratch_registry.h"
#include "temp_dir.h"
#include "wine_setup.h"

namespace quav {
namespace {

// A USB serial adapter on COM12, as Windows registers one: its port name in
// the serial map, its interface in the ports class, its device's friendly name.
void SeedCom12(ScratchKeys& keys)
{
    const std::string instance = "USB\\VID_0403&PID_6001\\QUAVCOM12";
    const std::string device = std::string(kDeviceEnumKey).substr(1) + "\\" + instance;
    keys.Text(std::string(kSerialCommKey).substr(1), "\\Device\\VCPQUAV12", "COM12");
    // The interface's key name spells the device instance with # where the instance itself has a
    // backslash. DeviceInstance holds the plain form, which is also the tail of the device key
    // written below, so the three entries must agree.
    keys.Text(std::string(kComPortClassKey).substr(1) +
                  "\\##?#USB#VID_0403&PID_6001#QUAVCOM12#{86e0d1e0-8089-11d0-9ce4-00a0c91ef5ad}",
              "DeviceInstance", instance);
    keys.Text(device, "FriendlyName", "USB Serial Port (COM12)");
    keys.Text(device + "\\Device Parameters", "PortName", "COM12");
}

TEST(WineSerialPorts, Com12IsFoundAndTakesDataUnderItsName)
{
    ScratchKeys keys(HKEY_LOCAL_MACHINE);
    SeedCom12(keys);
    const std::vector<SerialPortInfo> ports = ListSystemSerialPorts();
    // The lower-case name is deliberate: the lookup has to find COM12 whatever the case.
    const SerialPortInfo* com12 = FindSerialPort(ports, "com12");
    ASSERT_NE(com12, nullptr);
    EXPECT_EQ(com12->node, "\\\\.\\COM12");
    EXPECT_EQ(com12->product, "USB Serial Port (COM12)");
    EXPECT_EQ(com12->vendorId + ":" + com12->productId, "0403:6001");
    EXPECT_EQ(com12->serial, "QUAVCOM12");

    // The skip comes after the registry checks, so those still count in a prefix without the
    // mapping.
    const std::string out = WineSetupPath("QUAV_WINE_COM12_OUT");
    if (out.empty())
        GTEST_SKIP() << "COM12 is not mapped to a terminal in this Wine prefix (scripts/test-windows.sh does it)";
    const testing::TempDir dir;
    testing::UseConfigFolder(dir / "config");
    // The output may already hold earlier data, so only what follows this size is compared. With
    // 40 bytes before and a command of 10, the read asks for 50 and compares from offset 40.
    const std::size_t before = ReadAll(out).size();
    const auto sent = testing::RunToEnd({QUAV_BIN, "-q", "--port", "COM12", "init"});
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const std::string command = InitializePrinterCommand();
    EXPECT_EQ(ReadWhenComplete(out, before + command.size()).substr(before), command);
}

// Windows lists COM1 among its serial ports as \\.\COM1: that is the designed
// COM1, offered once, and quav ports says so as it does on Linux.
TEST(WineSerialPorts, AFoundCom1IsTheDesignedCom1)
{
    const std::string serialMap = std::string(kSerialCommKey).substr(1);
    const std::string value = "\\Device\\QuavSerial0";
    ScratchKeys keys(HKEY_LOCAL_MACHINE);
    keys.Text(serialMap, value, "COM1");
    // Deletes the COM1 value even when an ASSERT leaves the test early. Being declared after keys,
    // it is destroyed before it.
    struct Forget {
        std::wstring key, value;
        ~Forget() { RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), value.c_str()); }
    } forget{ScratchKeys::Wide(serialMap), ScratchKeys::Wide(value)};
    const std::vector<SerialPortInfo> ports = ListSystemSerialPorts();
    const SerialPortInfo* com1 = FindSerialPort(ports, "COM1");
    ASSERT_NE(com1, nullptr);
    EXPECT_EQ(com1->node, "\\\\.\\COM1");

    Settings settings;
    settings.ports = DefaultPortMap();
    const ConnectionCatalog catalog = SystemConnectionCatalog(settings, {});
    const auto& list = catalog.List();
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Connection& c) { return c.label == "COM1 115200"; }), 1);
    EXPECT_EQ(catalog.ConnectionOf(*com1)->label, "COM1 115200");

    const testing::TempDir dir;
    testing::UseConfigFolder(dir / "config");
    const auto listed = testing::RunToEnd({QUAV_BIN, "ports"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::string found = listed.out.substr(listed.out.find("Serial ports found"));
    // The line break before and the space after the name keep a COM12 row from matching.
    const std::size_t row = found.find("\n  COM1 ");
    ASSERT_NE(row, std::string::npos) << listed.out;
    // Cuts out the row without its line breaks: with row at 20 and the next break at 50, it takes
    // 29 characters from 21.
    const std::string line = found.substr(row + 1, found.find('\n', row + 1) - row - 1);
    EXPECT_NE(line.find(", also COM1"), std::string::npos) << line;
}

}  // namespace
}  // namespace quav
