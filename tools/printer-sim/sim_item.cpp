/*
 * Maps each item kind to a fixed lower-case word, a string literal the caller must not free.
 */
#include "sim_item.h"

namespace quav::sim {

const char* KindName(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Firmware:
        return "firmware";
    case ItemKind::DlFirmware:
        return "dl-firmware";
    case ItemKind::Font:
        return "font";
    case ItemKind::Init:
        return "init";
    case ItemKind::ChangeMode:
        return "change-mode";
    case ItemKind::Raw:
        return "raw";
    case ItemKind::Command:
        return "command";
    }
    // Reached only when the value is none of the enumerators.
    return "raw";
}

}  // namespace quav::sim
