/*
 * Gives each connection type its fixed lowercase name.
 */
#include "port/connection_type.h"

namespace quav {

const char* ConnectionTypeName(ConnectionType type)
{
    switch (type) {
    case ConnectionType::Serial:
        return "serial";
    case ConnectionType::Parallel:
        return "parallel";
    case ConnectionType::Usb:
        return "usb";
    case ConnectionType::Network:
        return "network";
    // File shares the final return with values outside the enumeration.
    case ConnectionType::File:
        break;
    }
    return "file";
}

}  // namespace quav
