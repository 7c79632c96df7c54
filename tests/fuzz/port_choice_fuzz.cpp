// The command line's --port on any text, resolved by the connection catalog.
// Paths are kept inside an empty private folder: resolving a device path
// looks at the node, and a fuzzer must never open the machine's real devices.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "connection/connection_catalog.h"
#include "discovery/device_path.h"
#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const quav::testing::TempDir folder;
    static const quav::ConnectionCatalog catalog = [] {
        quav::Settings settings;
        settings.ports = quav::DefaultPortMap();
        settings.networkPrinters = {{"Shipping desk", "tcp:127.0.0.1:9100"}};
        settings.ports["Shipping desk"] = "tcp:127.0.0.1:9100";
        quav::SystemDevices system;
        system.classifyPath = quav::ClassifyDevicePath;
        return quav::ConnectionCatalog(settings, system);
    }();

    std::string port(reinterpret_cast<const char*>(data), size);
    if (port.find('\0') != std::string::npos || port.find("..") != std::string::npos)
        return 0;
    if (port.rfind("file:", 0) != 0 && port.find_first_of("/\\") != std::string::npos)
        port = folder.path().string() + "/" + port;

    const quav::ResolvedConnection resolved = catalog.Resolve(port);
    if (resolved.ok() != resolved.error.empty())
        std::abort();  // one connection, or why there is none
    if (!resolved.ok())
        return 0;
    const quav::PortTarget target = resolved.connection->Port();
    if (target.name.empty() && target.type != quav::ConnectionType::Usb)
        std::abort();  // a usable connection must say what to open
    if (resolved.connection->target == port && target.name != port)
        std::abort();  // a device given by path is opened under the name the user gave
    return 0;
}
