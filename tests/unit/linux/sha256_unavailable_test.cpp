#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "checksum/sha256.h"

namespace quav {
namespace {

// Run with OPENSSL_CONF naming a configuration without SHA-256. A hash that
// cannot be had is an error, every time it is asked for, never a digest
// (of nothing, or of zeros) that a pin could be compared with.
TEST(Sha256Unavailable, EveryHashIsRefused)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Sha256 hash;
            hash.Update(std::span<const std::uint8_t>());
            const Sha256::Digest digest = hash.Finish();
            ADD_FAILURE() << "attempt " << attempt << " gave " << Sha256::Hex(digest);
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("SHA-256"), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace quav
