// The command line's --port on any text. Paths are kept inside an empty
// private folder: resolving a device path looks at the node, and a fuzzer must
// never open the machine's real devices.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/port_choice.h"
#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const quav::testing::TempDir folder;
    static const quav::Settings settings = [] {
        quav::Settings s;
        s.ports = quav::DefaultPortMap();
        return s;
    }();

    std::string port(reinterpret_cast<const char*>(data), size);
    if (port.find('\0') != std::string::npos || port.find("..") != std::string::npos)
        return 0;
    if (port.rfind("file:", 0) != 0 && port.find_first_of("/\\") != std::string::npos)
        port = folder.path().string() + "/" + port;

    const quav::cli::PortChoice choice = quav::cli::ResolvePort(port, settings);
    if (choice.ok() && (!choice.setup.makeDevice || !choice.setup.portIndex))
        std::abort();  // a usable choice must say how to open the port
    if (choice.setup.devicePath && (!choice.ok() || choice.setup.devicePath->path != port))
        std::abort();  // a device given by path is opened under the name the user gave
    return 0;
}
