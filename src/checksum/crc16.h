#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace quav {

extern const std::array<std::uint8_t, 256> CrcTableHi;
extern const std::array<std::uint8_t, 256> CrcTableLo;

// The CRC register holds the CRC-16/MODBUS value with its two bytes exchanged,
// so sending it high byte first puts the MODBUS value on the wire low byte first.
inline constexpr std::uint16_t kCrcStart = 0xFFFF;

inline std::uint16_t Crc16Update(std::uint16_t reg, std::uint8_t byte)
{
    const std::uint8_t index = static_cast<std::uint8_t>((reg >> 8) ^ byte);
    const std::uint8_t high = CrcTableHi[index] ^ static_cast<std::uint8_t>(reg & 0xFF);
    const std::uint8_t low = CrcTableLo[index];
    return static_cast<std::uint16_t>((high << 8) | low);
}

// The same register over many bytes, sixteen at a time: the same value as
// the step above byte by byte, many times faster, so that the checksum costs
// little next to writing the bytes.
std::uint16_t Crc16Update(std::uint16_t reg, std::span<const std::uint8_t> bytes);

}  // namespace quav
