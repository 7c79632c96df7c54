/*
 * Each byte gives two characters, high half first, so 0x0A becomes "0a" and 32 bytes make 64
 * characters.
 */
#include "checksum/sha256.h"

namespace quav {

std::string Sha256::Hex(const Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

}  // namespace quav
