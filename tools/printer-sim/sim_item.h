#pragma once

#include <cstdint>
#include <string>

namespace quav::sim {

// `Command`: a command line cut off before it could be told which one it is.
enum class ItemKind { Firmware, DlFirmware, Font, Init, ChangeMode, Raw, Command };

// One thing the printer received: a command with its payload, or a run of
// bytes that is no command.
struct Item {
    ItemKind kind = ItemKind::Raw;
    // The payload size the command announced; for raw data, the bytes of the
    // run; 0 for the set-up commands, which carry no payload.
    std::uint64_t size = 0;
    // Payload bytes that actually arrived (equal to `size` unless truncated).
    std::uint64_t received = 0;
    // CR and LF bytes seen right before the command's first other byte.
    std::uint64_t preamble = 0;
    // The stream ended before the item was complete.
    bool truncated = false;
    // It ended inside the command line, so the size was never fully told.
    bool lineCut = false;

    // Firmware kinds: the CRC register as received, and as computed over
    // the image bytes that arrived.
    bool crcReceived = false;
    std::uint16_t crc = 0;
    std::uint16_t computedCrc = 0;
    bool trailerOk = false;
    // How many trailer bytes matched the count-up before the first wrong one.
    unsigned trailerMatched = 0;

    // Fonts: the letter and name exactly as they came (8-bit text).
    char letter = 0;
    std::string name;

    // Why the command line itself was unacceptable; empty when it was sound.
    std::string error;

    bool HasCrc() const { return kind == ItemKind::Firmware || kind == ItemKind::DlFirmware; }
    bool HasPayload() const { return HasCrc() || kind == ItemKind::Font; }
    bool CrcOk() const { return crcReceived && crc == computedCrc; }

    bool Ok() const
    {
        if (!error.empty() || truncated)
            return false;
        if (HasCrc())
            return CrcOk() && trailerOk;
        return true;
    }

    bool operator==(const Item&) const = default;
};

const char* KindName(ItemKind kind);

}  // namespace quav::sim
