#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quav {

inline constexpr char kCR = 0x0D;
inline constexpr char kLF = 0x0A;

// Announces a firmware image: "~O" CR LF "KORVA_FW_MARK_STRING," CR LF "D0,<size>" CR LF.
std::string FirmwareMarkCommand(std::uint32_t imageSize);

// Announces a DL-mode image: CR LF "~~INTERNALCOMMANDU,UPDATADLMODE,<size>" CR.
std::string DlModeUpdateCommand(std::uint32_t imageSize);

// Announces a TrueType font: CR LF "~H,TTF,<letter><name>,<size>" CR.
// The name must already be in the printer's code page.
std::string TrueTypeFontCommand(char letter, std::string_view encodedName, std::uint32_t fontSize);

// "^default" CR LF.
std::string InitializePrinterCommand();

// "~~INTERNALCOMMANDCA" CR LF.
std::string ChangeModeCommand();

// 0x00, 0x01, ... 0x7F: closes every firmware image after its CRC.
std::string CountUpTrailer();

}  // namespace quav
