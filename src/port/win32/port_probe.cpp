#include "port/port_survey.h"

#include <windows.h>

#include <algorithm>

#include "port/registry_usb_finder.h"
#include "port/system_port.h"
#include "port/usb_printer_rules.h"
#include "port/win32/device_names.h"
#include "text/win32/system_error_text.h"
#include "text/win32/wide_text.h"
#include "registry/win32/win32_registry.h"

namespace quav {
namespace {

// "VID_1A2B" in a key name: the four characters after the mark.
std::string IdAfter(const std::string& keyName, const std::string& mark)
{
    const auto at = keyName.find(mark);
    return at == std::string::npos ? std::string() : keyName.substr(at + mark.size(), 4);
}

std::vector<std::string> PresentInstances(const RegistryView& registry)
{
    std::vector<std::string> present;
    auto driver = registry.NewReader();
    if (!driver->OpenKey(kUsbPrintEnumKey))
        return present;
    const std::int32_t count = driver->ReadInteger("Count");
    for (std::int32_t j = 0; j < count; ++j)
        present.push_back(driver->ReadString(std::to_string(j)));
    return present;
}

UsbPrinterListing Judge(const RegistryView& registry, const std::string& keyName, const std::string& vendor)
{
    UsbPrinterListing entry;
    entry.vendorId = IdAfter(keyName, "VID_");
    entry.productId = IdAfter(keyName, "PID_");
    const std::string interfacePath = std::string(kUsbPrinterClassKey) + "\\" + keyName;
    auto parameters = registry.NewReader();
    const bool hasParameters = parameters->OpenKey(interfacePath + "\\#\\Device Parameters");
    if (hasParameters)
        entry.description = parameters->ReadString("Port Description");

    if (keyName.find("VID_" + vendor) == std::string::npos)
        entry.verdict = "another maker's printer";
    else if (keyName.find("PID_" + std::string(kUsbPrinterProductId)) == std::string::npos)
        entry.verdict = "product " + entry.productId + ", not " + std::string(kUsbPrinterProductId);
    else if (hasParameters && JudgeDescription(entry.description) == DescriptionVerdict::PassOver)
        entry.verdict = "its description is not one of ours";
    else {
        entry.qualifies = true;
        entry.verdict = hasParameters ? "ours" : "ours (no port description to test)";
    }
    return entry;
}

}  // namespace

PortProbe ProbeSystemPort(const std::string& node)
{
    if (node.empty())
        return {PortState::Missing, "no device is set"};
    const std::string device = WindowsDeviceName(node);
    // Opened and closed again at once; no line setting is read or made.
    HANDLE handle = CreateFileW(WideFromUtf8(device).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return {PortState::Ok, device};
    }
    const DWORD error = GetLastError();
    const std::string detail = device + ": " + SystemMessageInline(error);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return {PortState::Missing, detail};
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return {PortState::Busy, detail};
    case ERROR_ACCESS_DENIED:
        // A serial or parallel port that another program holds answers so.
        if (ClassifyDevicePath(device) == DeviceKind::Serial || ClassifyDevicePath(device) == DeviceKind::Parallel)
            return {PortState::Busy, detail + " (another program may be using it)"};
        return {PortState::PermissionDenied, detail};
    default:
        return {PortState::Failed, detail};
    }
}

std::vector<UsbPrinterListing> ListSystemUsbPrinters(const std::string& usbVendorId)
{
    const Win32Registry registry;
    std::vector<UsbPrinterListing> listing;
    try {
        const std::vector<std::string> present = PresentInstances(registry);
        auto classKey = registry.NewReader();
        if (!classKey->OpenKey(kUsbPrinterClassKey))
            return listing;
        const std::string chosen = FindUsbPrinterInRegistry(registry, usbVendorId);
        auto interfaceKey = registry.NewReader();
        for (const std::string& name : classKey->SubkeyNames()) {
            if (name.empty() || name.front() != '#' ||
                !interfaceKey->OpenKey(std::string(kUsbPrinterClassKey) + "\\" + name))
                continue;
            const std::string instance = interfaceKey->ReadString("DeviceInstance");
            if (instance.empty() || std::find(present.begin(), present.end(), instance) == present.end())
                continue;  // registered once, not plugged in now
            UsbPrinterListing entry = Judge(registry, name, usbVendorId);
            entry.node = UsbDevicePathFromKey(name, instance);
            entry.chosen = !chosen.empty() && entry.node == chosen && entry.qualifies;
            listing.push_back(std::move(entry));
        }
    } catch (const RegistryReadError& error) {
        UsbPrinterListing entry;
        entry.verdict = std::string("the registry cannot be read: ") + error.what();
        listing.push_back(std::move(entry));
    }
    return listing;
}

}  // namespace quav
