/*
 * Finds USB printers by reading two registry keys: the USB print driver's list of present
 * instances and the class key of printer interfaces. CollectUsbPrintersInRegistry keeps the
 * interfaces whose instance is in the driver's list and turns each into a candidate with path, ids
 * and description. ChooseUsbPrinter then judges the candidates, for one node or for the full
 * listing.
 */
#include "port/registry_usb_walk.h"

#include <algorithm>
#include <set>

namespace quav {
namespace {

// "VID_1A2B" in a key name: the four characters after the mark.
std::string IdAfter(const std::string& keyName, const std::string& mark)
{
    const auto at = keyName.find(mark);
    // A key name without the mark gives an empty id; one that ends early gives fewer than four
    // characters.
    return at == std::string::npos ? std::string() : keyName.substr(at + mark.size(), 4);
}

// The driver's numbered entries; a set, so that a huge count of missing
// entries costs reading time but no memory.
std::set<std::string> PresentInstances(RegistryReader& driver)
{
    std::set<std::string> present;
    const std::int32_t count = driver.ReadInteger("Count");
    // A count of 2 reads the values named 0 and 1; zero or a negative count reads none.
    for (std::int32_t j = 0; j < count; ++j)
        present.insert(driver.ReadString(std::to_string(j)));
    return present;
}

}  // namespace

// Only the part before the instance id gets its backslashes back. With instance
// USB\VID_1A2B&PID_0001\7, the key ##?#USB#VID_1A2B&PID_0001#7#{...} becomes
// \\?\USB#VID_1A2B&PID_0001#7#{...}. If the id does not occur in the key name, the name is
// returned unchanged.
std::string UsbDevicePathFromKey(const std::string& keyName, const std::string& deviceInstance)
{
    std::string instance = deviceInstance;
    std::replace(instance.begin(), instance.end(), '\\', '#');
    const std::size_t found = instance.empty() ? std::string::npos : keyName.find(instance);
    if (found == std::string::npos)
        return keyName;
    std::string head = keyName.substr(0, found);
    std::replace(head.begin(), head.end(), '#', '\\');
    return head + keyName.substr(found);
}

std::vector<UsbPrinterCandidate> CollectUsbPrintersInRegistry(const RegistryView& registry)
{
    std::vector<UsbPrinterCandidate> printers;
    auto driver = registry.NewReader();
    if (!driver->OpenKey(kUsbPrintEnumKey))
        return printers;
    const std::set<std::string> present = PresentInstances(*driver);

    auto classKey = registry.NewReader();
    if (!classKey->OpenKey(kUsbPrinterClassKey))
        return printers;
    const std::vector<std::string> names = classKey->SubkeyNames();

    auto interfaceKey = registry.NewReader();
    auto parameters = registry.NewReader();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string interfacePath = std::string(kUsbPrinterClassKey) + "\\" + name;
        if (name.empty() || name.front() != '#' || !interfaceKey->OpenKey(interfacePath))
            continue;
        // An empty instance id stands for no printer, even against an empty entry.
        const std::string instance = interfaceKey->ReadString("DeviceInstance");
        if (instance.empty() || present.count(instance) == 0)
            continue;  // registered once, not plugged in now

        UsbPrinterCandidate printer;
        printer.node = UsbDevicePathFromKey(name, instance);
        // The position among all subkeys, skipped ones included, so the numbers can have gaps but
        // keep registry order.
        printer.order = static_cast<int>(i);
        printer.vendorId = IdAfter(name, "VID_");
        printer.productId = IdAfter(name, "PID_");
        // A missing parameters key does not drop the printer; it stays in the list without a
        // description read.
        if (parameters->OpenKey(interfacePath + "\\#\\Device Parameters"))
            printer.description = parameters->ReadString("Port Description");
        printers.push_back(std::move(printer));
    }
    return printers;
}

// A RegistryReadError passes through to the caller here, unlike in the listing below.
std::string FindUsbPrinterInRegistry(const RegistryView& registry, const std::string& usbVendorId)
{
    return ChooseUsbPrinter(CollectUsbPrintersInRegistry(registry), usbVendorId).Node();
}

std::vector<UsbPrinterListing> ListUsbPrintersInRegistry(const RegistryView& registry, const std::string& usbVendorId)
{
    try {
        return ChooseUsbPrinter(CollectUsbPrintersInRegistry(registry), usbVendorId).printers;
    } catch (const RegistryReadError& error) {
        // An unreadable registry becomes a single entry carrying the error text, so it does not
        // look like an empty list of printers.
        return {UnreadableUsbListing(error.what())};
    }
}

}  // namespace quav
