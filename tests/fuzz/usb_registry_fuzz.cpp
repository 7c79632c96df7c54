// The walk for our USB printer over any registry: it finds a path or nothing,
// or reports a value of the wrong type; nothing else may escape or crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discovery/registry_usb_walk.h"
#include "discovery/usb_printer_rules.h"
#include "registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const quav::InMemoryRegistry registry =
        quav::fuzz::ReadRegistryText(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        // Whatever is found is one of our printer's interfaces, its vendor id
        // in any letter case.
        const std::string path = quav::NormalUsbVendorId(quav::FindUsbPrinterInRegistry(registry, "1A2B").node);
        if (!path.empty() && (path.find("VID_1A2B") == std::string::npos || path.find("PID_0001") == std::string::npos))
            std::abort();
        // The listing marks that one, and only it.
        int chosen = 0;
        for (const quav::UsbPrinterListing& printer : quav::ListUsbPrintersInRegistry(registry, "1A2B"))
            chosen += printer.chosen ? 1 : 0;
        if (chosen != (path.empty() ? 0 : 1))
            std::abort();
    } catch (const quav::RegistryReadError&) {
    }
    return 0;
}
