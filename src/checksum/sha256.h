#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quav {

// SHA-256 (FIPS 180-4), fed a piece at a time, so that a file is hashed as
// it is read for sending. A job pins every file by this digest.
//
// The system's crypto library does the hashing (checksum/<os>/sha256.cpp),
// where the processor's SHA instructions are used when it has them; nothing
// of that library shows here. When the library cannot give a hash (its memory
// runs out), the constructor, Update or Finish throws: std::bad_alloc for
// memory, std::runtime_error for anything else. No digest is ever made up.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed so far; the object is spent afterwards.
    Digest Finish();

    // Lower-case hexadecimal, as sha256sum prints it.
    static std::string Hex(const Digest& digest);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quav
