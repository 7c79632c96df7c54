#pragma once

#include <string>
#include <string_view>

namespace quav {

inline constexpr std::string_view kUsbPrinterProductId = "0001";
// The vendor id the settings ship with until the maker's real one is set.
inline constexpr std::string_view kPlaceholderUsbVendorId = "1A2B";

// The printer's own description decides whether it is one of ours: the
// maker's name passes it over, the brand word at the start or the second
// mark anywhere takes it. Leading blanks and control characters and letter
// case do not count.
enum class DescriptionVerdict { Take, PassOver };
DescriptionVerdict JudgeDescription(std::string_view description);

// True when the text is four hexadecimal digits.
bool IsUsbVendorId(std::string_view text);

// A vendor id as the settings keep it: its letters upper-cased, the case the
// registry's key names use, whatever case the user wrote ("1a2b", as lsusb
// shows it).
std::string NormalUsbVendorId(std::string_view text);

// Hexadecimal ids compared digit by digit, letter case ignored.
bool SameUsbId(std::string_view a, std::string_view b);

}  // namespace quav
