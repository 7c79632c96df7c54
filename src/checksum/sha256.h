#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quav {

// SHA-256 (FIPS 180-4), fed a piece at a time, so that a file is hashed as
// it is read for sending. A job pins every file by this digest.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed so far; the object is spent afterwards.
    Digest Finish();

    // Lower-case hexadecimal, as sha256sum prints it.
    static std::string Hex(const Digest& digest);

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace quav
