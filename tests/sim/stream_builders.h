#pragma once

#include <cstdint>
#include <string>

#include "checksum/crc16.h"
#include "commands/printer_commands.h"

namespace quav::sim::test {

// The streams as the tool puts them on the wire, built from the tool's own
// command lines.

inline std::uint16_t ImageCrc(const std::string& image)
{
    std::uint16_t reg = kCrcStart;
    for (char c : image)
        reg = Crc16Update(reg, static_cast<std::uint8_t>(c));
    return reg;
}

inline std::string CrcBytes(std::uint16_t reg)
{
    return {static_cast<char>(reg >> 8), static_cast<char>(reg & 0xFF)};
}

inline std::string FirmwareStream(const std::string& image, std::uint16_t crcFlip = 0,
                                  const std::string& trailer = CountUpTrailer())
{
    return std::string(20, '\r') + FirmwareMarkCommand(static_cast<std::uint32_t>(image.size())) +
           std::string(2, '\r') + image + CrcBytes(ImageCrc(image) ^ crcFlip) + trailer;
}

inline std::string DlFirmwareStream(const std::string& image)
{
    return std::string(5, '\r') + std::string(20, '\r') +
           DlModeUpdateCommand(static_cast<std::uint32_t>(image.size())) + image + CrcBytes(ImageCrc(image)) +
           CountUpTrailer();
}

inline std::string FontStream(char letter, const std::string& name, const std::string& data)
{
    return TrueTypeFontCommand(letter, name, static_cast<std::uint32_t>(data.size())) + data;
}

// Bytes that look like everything the parser cares about: CR, LF, the
// command starts, and the rest of the byte range.
inline std::string Image(std::size_t size)
{
    const std::string start = "\r\n\r\r~O\r\nKORVA_FW_MARK_STRING,\r\nD0,5\r\n^default\r\n";
    std::string image;
    image.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        image += i < start.size() ? start[i] : static_cast<char>((i * 7 + 3) & 0xFF);
    return image;
}

}  // namespace quav::sim::test
