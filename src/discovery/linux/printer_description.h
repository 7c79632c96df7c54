#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace quav {

// One field of an IEEE 1284 device id ("MFG:..;MDL:..;"), by any of its key
// spellings; empty when absent.
std::string Ieee1284Field(std::string_view deviceId, std::initializer_list<std::string_view> keys);

// What the description test reads for a USB printer: its product name, or the
// model, or the description field of its device id; none when all are blank.
std::optional<std::string> PrinterDescription(const std::string& product, const std::string& ieee1284Id);

}  // namespace quav
