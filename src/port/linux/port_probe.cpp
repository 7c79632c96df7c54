#include "port/port_survey.h"
#include "port/usb_explanation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port/linux/device_errors.h"
#include "port/linux/usb_printer_walk.h"

namespace quav {

PortProbe ProbeSystemPort(const std::string& node)
{
    if (node.empty())
        return {PortState::Missing, "no device node is set"};
    // Opened without blocking and closed again at once; no line setting is
    // read or made, so a printer on the line sees nothing of it.
    const int fd = ::open(node.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const std::string detail = OpenFailureText(node, error, ClassifyDevicePath(node));
        if (error == EBUSY)
            return {PortState::Busy, detail};
        if (error == EACCES || error == EPERM)
            return {PortState::PermissionDenied, detail};
        if (IsMissingDeviceError(error) || error == EIO)
            return {PortState::Missing, detail};
        return {PortState::Failed, detail};
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (locked)
        return {PortState::Busy, BusyText(node)};
    return {PortState::Ok, node};
}

std::vector<UsbPrinterListing> ListSystemUsbPrinters(const std::string& usbVendorId)
{
    const UsbPrinterChoice choice = ChooseUsbPrinter(CollectUsbPrinters(), usbVendorId, NodeWritable);
    std::vector<UsbPrinterListing> listing;
    for (std::size_t i = 0; i < choice.printers.size(); ++i) {
        const UsbPrinterJudgement& judged = choice.printers[i];
        UsbPrinterListing entry;
        entry.vendorId = judged.printer.vendorId;
        entry.productId = judged.printer.productId;
        entry.description = judged.description;
        entry.node = judged.printer.node;
        entry.qualifies = judged.ours;
        entry.chosen = static_cast<int>(i) == choice.chosen;
        entry.verdict = judged.verdict;
        listing.push_back(std::move(entry));
    }
    for (const UsbPrinterCandidate& printer : CollectUsbPrintersWithoutNode()) {
        UsbPrinterListing entry;
        entry.vendorId = printer.vendorId;
        entry.productId = printer.productId;
        entry.description = DescriptionOf(printer);
        entry.verdict = NoPrinterNodeVerdict();
        listing.push_back(std::move(entry));
    }
    return listing;
}

}  // namespace quav
