/*
 * Finds the device path of a present USB printer by matching two registry lists. The interface
 * keys of the printer class give the candidates, and the numbered values of the driver's key tell
 * which instances are present. A candidate must pass on its key name, then its description, then
 * its instance id. The first to pass, in listing order, has its key name turned into a path.
 */
#include "port/registry_usb_finder.h"

#include <algorithm>

#include "port/usb_printer_rules.h"

namespace quav {

std::string UsbDevicePathFromKey(const std::string& keyName, const std::string& deviceInstance)
{
    // With instance "USB\VID_1A2B&PID_0001\5" and key "##?#USB#VID_1A2B&PID_0001#5#{...}" the
    // match is at 4, so only the head "##?#" becomes "\\?\" and the later "#" stay.
    std::string instance = deviceInstance;
    std::replace(instance.begin(), instance.end(), '\\', '#');
    const std::size_t found = instance.empty() ? std::string::npos : keyName.find(instance);
    if (found == std::string::npos)
        return keyName;
    std::string head = keyName.substr(0, found);
    std::replace(head.begin(), head.end(), '#', '\\');
    return head + keyName.substr(found);
}

std::string FindUsbPrinterInRegistry(const RegistryView& registry, const std::string& usbVendorId)
{
    auto driver = registry.NewReader();
    if (!driver->OpenKey(kUsbPrintEnumKey))
        return {};
    const std::int32_t count = driver->ReadInteger("Count");

    auto classKey = registry.NewReader();
    if (!classKey->OpenKey(kUsbPrinterClassKey))
        return {};
    const std::vector<std::string> names = classKey->SubkeyNames();

    auto interfaceKey = registry.NewReader();
    auto parameters = registry.NewReader();
    const std::string vendorMark = "VID_" + usbVendorId;
    const std::string productMark = "PID_" + std::string(kUsbPrinterProductId);

    for (const std::string& name : names) {
        if (name.empty() || name.front() != '#')
            continue;
        if (name.find(vendorMark) == std::string::npos || name.find(productMark) == std::string::npos)
            continue;

        const std::string interfacePath = std::string(kUsbPrinterClassKey) + "\\" + name;
        // A key without "Device Parameters" stays in the running; only a description that was read
        // can rule it out.
        if (parameters->OpenKey(interfacePath + "\\#\\Device Parameters") &&
            JudgeDescription(parameters->ReadString("Port Description")) == DescriptionVerdict::PassOver)
            continue;

        if (!interfaceKey->OpenKey(interfacePath))
            continue;
        const std::string instance = interfaceKey->ReadString("DeviceInstance");

        // An empty instance id stands for no printer, even against an empty entry.
        if (instance.empty())
            continue;
        std::string result;
        // A count of zero or less matches nothing, and the search goes on to the next interface
        // key.
        for (std::int32_t j = 0; j < count; ++j) {
            if (driver->ReadString(std::to_string(j)) == instance)
                result = UsbDevicePathFromKey(name, instance);
        }
        if (!result.empty())
            return result;
    }
    return {};
}

}  // namespace quav
