/*
 * Supplies the Linux wording that PlaceholderVendorText sets inside its parentheses.
 */
#include "connection/usb_explanation.h"

namespace quav {

const char* WhereToFindUsbVendorId()
{
    return "the part before the colon that lsusb shows for the printer";
}

}  // namespace quav
