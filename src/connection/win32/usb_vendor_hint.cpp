/*
 * Supplies the Windows wording for that same hint, naming the Device Manager path.
 */
#include "connection/usb_explanation.h"

namespace quav {

const char* WhereToFindUsbVendorId()
{
    return "the xxxx of VID_xxxx in the printer's hardware id: Device Manager, the printer's Properties, Details, "
           "Hardware Ids";
}

}  // namespace quav
