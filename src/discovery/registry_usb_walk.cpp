#include "discovery/registry_usb_walk.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace quav {
namespace {

// "VID_1A2B" in a key name: the four characters after the mark.
std::string IdAfter(const std::string& keyName, const std::string& mark)
{
    const auto at = keyName.find(mark);
    return at == std::string::npos ? std::string() : keyName.substr(at + mark.size(), 4);
}

// The driver's numbered entries; a set, so that a huge count of missing
// entries costs reading time but no memory.
std::set<std::string> PresentInstances(RegistryReader& driver)
{
    std::set<std::string> present;
    const std::int32_t count = driver.ReadInteger("Count");
    for (std::int32_t j = 0; j < count; ++j)
        present.insert(driver.ReadString(std::to_string(j)));
    return present;
}

// "\\?\USB#VID_...": characters 5 to 7 of the upper-cased path name the bus.
bool IsUsbDevicePath(const std::string& path)
{
    if (path.size() < 7)
        return false;
    std::string bus = path.substr(4, 3);
    std::transform(bus.begin(), bus.end(), bus.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return bus == "USB";
}

}  // namespace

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
    // Another maker's entries are never needed: a value of the wrong type in
    // them stays with that printer instead of hiding every other one.
    driver->ReadInteger("Count");
    std::string presentUnreadable;
    std::set<std::string> present;
    try {
        present = PresentInstances(*driver);
    } catch (const RegistryReadError& error) {
        presentUnreadable = error.what();
    }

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
        UsbPrinterCandidate printer;
        printer.node = name;
        printer.order = static_cast<int>(i);
        printer.vendorId = IdAfter(name, "VID_");
        printer.productId = IdAfter(name, "PID_");
        try {
            if (parameters->OpenKey(interfacePath + "\\#\\Device Parameters"))
                printer.description = parameters->ReadString("Port Description");
            // An empty instance id stands for no printer, even against an empty entry.
            const std::string instance = interfaceKey->ReadString("DeviceInstance");
            if (presentUnreadable.empty() && (instance.empty() || present.count(instance) == 0))
                continue;  // registered once, not plugged in now
            printer.node = UsbDevicePathFromKey(name, instance);
            printer.unreadable = presentUnreadable;
        } catch (const RegistryReadError& error) {
            printer.unreadable = error.what();
        }
        printers.push_back(std::move(printer));
    }
    return printers;
}

FoundUsbPrinter FindUsbPrinterInRegistry(const RegistryView& registry, const std::string& usbVendorId)
{
    const UsbPrinterChoice choice = ChooseUsbPrinter(CollectUsbPrintersInRegistry(registry), usbVendorId);
    // A printer of ours met before the one chosen, whose entries cannot be
    // read, is the registry's error, as the walk in listing order meets it.
    const auto considered = choice.chosen < 0 ? choice.printers.size() : static_cast<std::size_t>(choice.chosen);
    for (std::size_t i = 0; i < considered; ++i) {
        if (choice.printers[i].code == UsbVerdict::RegistryUnreadable)
            throw RegistryReadError(choice.printers[i].unreadable);
    }
    const std::string node = choice.Node();
    return {node, IsUsbDevicePath(node)};
}

std::vector<UsbPrinterListing> ListUsbPrintersInRegistry(const RegistryView& registry, const std::string& usbVendorId)
{
    try {
        return ChooseUsbPrinter(CollectUsbPrintersInRegistry(registry), usbVendorId).printers;
    } catch (const RegistryReadError& error) {
        return {UnreadableUsbListing(error.what())};
    }
}

}  // namespace quav
