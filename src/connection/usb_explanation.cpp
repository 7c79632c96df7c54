/*
 * Builds the text a person reads when no USB printer was taken. ExplainNoUsbPrinter adds to one
 * string in steps: what USB accepts, the placeholder advice if there is any, then either a cable
 * hint or one line for each listed printer. The caller supplies the listing; no device is looked
 * for here.
 */
#include "connection/usb_explanation.h"

#include "discovery/usb_printer_rules.h"

namespace quav {

bool UsesPlaceholderUsbVendor(const Settings& settings)
{
    // The source counts before the value: an id from the command line or environment is a choice
    // for this run, even if it equals the placeholder.
    return settings.usbVendorSource != UsbVendorSource::CommandLine &&
           settings.usbVendorSource != UsbVendorSource::Environment &&
           SameUsbId(settings.usbVendorId, kPlaceholderUsbVendorId);
}

std::string PlaceholderVendorText(const Settings& settings, const std::filesystem::path& settingsFile,
                                  VendorOverrideHint hint)
{
    if (!UsesPlaceholderUsbVendor(settings))
        return {};
    // The environment variable is offered under both hints, the flag only under CommandLine.
    return "The USB vendor id is still the placeholder \"" + settings.usbVendorId + "\": set usb_vendor_id in " +
           settingsFile.string() +
           " to the printer maker's id (four hexadecimal digits, " + WhereToFindUsbVendorId() +
           "), or try one for this run with " +
           (hint == VendorOverrideHint::CommandLine ? "--usb-vendor XXXX or " : "") + "QUAV_USB_VENDOR_ID=XXXX.";
}

std::string ExplainNoUsbPrinter(const Settings& settings, const std::filesystem::path& settingsFile,
                                const std::vector<UsbPrinterListing>& present, VendorOverrideHint hint)
{
    // The port has said that no printer was found: this says what USB
    // takes and what is there, without saying it again.
    std::string text = "USB takes a printer of vendor " + settings.usbVendorId + ", product " +
                       std::string(kUsbPrinterProductId) + " with a fitting description.";
    // The line break is added only together with the advice, so an empty one leaves no blank line.
    if (const std::string placeholder = PlaceholderVendorText(settings, settingsFile, hint); !placeholder.empty())
        text += "\n" + placeholder;
    // Returning here keeps the heading below from standing over an empty list.
    if (present.empty())
        return text + "\nNothing is plugged in as a USB printer: check the cable and that the printer is on.";
    text += "\nUSB printers present:";
    for (const UsbPrinterListing& printer : present) {
        // This entry gets only its code and verdict; node, ids and description are not printed for
        // it.
        if (printer.code == UsbVerdict::RegistryUnreadable) {
            text += "\n  " + std::string(UsbVerdictCode(printer.code)) + ": " + printer.verdict;
            continue;
        }
        // Node /dev/usb/lp0 with ids 1234 and 5678 and description Label starts the line as:
        // /dev/usb/lp0  1234:5678 "Label", followed by the verdict's code and text.
        text += "\n  " + (printer.node.empty() ? std::string("(no printer node)") : printer.node) + "  " +
                printer.vendorId + ":" + printer.productId;
        if (!printer.description.empty())
            text += " \"" + printer.description + "\"";
        text += ": " + std::string(UsbVerdictCode(printer.code)) + ": " + printer.verdict;
    }
    return text;
}

}  // namespace quav
