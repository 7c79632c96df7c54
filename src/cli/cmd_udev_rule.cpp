#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "discovery/usb_printer_rules.h"

namespace quav::cli {
namespace {

// Sorted before 73-seat-late.rules, which turns the uaccess tag into an ACL
// for the user at the seat; a later file would come too late.
constexpr const char* kRuleFile = "70-quav-download-tool.rules";

// The kernel reports idVendor in lower case, and udev compares it as text.
std::string SysfsId(std::string id)
{
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    return id;
}

int PrintUdevRule(CliRun& run)
{
    const Settings* settings = run.settings();
    if (!settings)
        return 1;
    // The settings file is outside input that ends up in a root-owned rule:
    // only four hex digits may pass.
    if (!IsUsbVendorId(settings->usbVendorId)) {
        run.Fail(FailureReason::UsbVendorInvalid, "Bad usb_vendor_id",
                 "\"" + settings->usbVendorId + "\" is not four hexadecimal digits.");
        return 1;
    }
    // ATTRS{idVendor} would match any device above the printer, a hub or a
    // dock of that vendor too, and so every printer plugged into it. usb_id
    // reads the ids of the printer's own USB device, the parent of the
    // interface the node belongs to; it runs on a line of its own because
    // udev evaluates the matches of a line before its imports.
    std::cout << "# USB printers of vendor " << settings->usbVendorId << ", product " << kUsbPrinterProductId
              << " (/dev/usb/lpN): the user logged in\n"
                 "# at the seat may write to them without joining the lp group. To install it:\n"
                 "#   quav udev-rule | sudo tee /etc/udev/rules.d/"
              << kRuleFile
              << "\n"
                 "#   sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=usbmisc\n"
                 "# then unplug and plug in the printer.\n"
                 "SUBSYSTEM==\"usbmisc\", KERNEL==\"lp[0-9]*\", IMPORT{builtin}=\"usb_id\"\n"
                 "SUBSYSTEM==\"usbmisc\", KERNEL==\"lp[0-9]*\", ENV{ID_VENDOR_ID}==\""
              << SysfsId(settings->usbVendorId) << "\", ENV{ID_MODEL_ID}==\""
              << SysfsId(std::string(kUsbPrinterProductId)) << "\", TAG+=\"uaccess\"\n";
    return 0;
}

}  // namespace

void AddUdevRuleCommand(CLI::App& app, GlobalOptions&, const SelectRunner& select)
{
    CLI::App* command = app.add_subcommand(
        "udev-rule",
        "Print the udev rule that gives the logged-in user access to USB printers of the vendor in the "
        "settings (usb_vendor_id)");
    command->callback([select] { select(PrintUdevRule); });
}

}  // namespace quav::cli
