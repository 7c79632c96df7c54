#pragma once

#include <string>
#include <vector>

#include "port/usb_printer_choice.h"

namespace quav {

// Whether a device node could be used right now, found by opening it briefly
// without touching its line settings.
enum class PortState { Ok, Missing, Busy, PermissionDenied, Failed };

struct PortProbe {
    PortState state = PortState::Failed;
    std::string detail;  // for a person: the node and the system's reason
};

PortProbe ProbeSystemPort(const std::string& node);

inline const char* PortStateName(PortState state)
{
    switch (state) {
    case PortState::Ok:
        return "ok";
    case PortState::Missing:
        return "missing";
    case PortState::Busy:
        return "busy";
    case PortState::PermissionDenied:
        return "permission denied";
    case PortState::Failed:
        break;
    }
    return "failed";
}

// Every USB printer present, in the order the USB connection considers them.
std::vector<UsbPrinterListing> ListSystemUsbPrinters(const std::string& usbVendorId);

}  // namespace quav
