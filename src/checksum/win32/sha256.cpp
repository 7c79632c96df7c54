#include "checksum/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace quav {
namespace {

constexpr NTSTATUS kNoMemory = static_cast<NTSTATUS>(0xC0000017L);  // STATUS_NO_MEMORY

[[noreturn]] void Fail(const char* step, NTSTATUS status)
{
    if (status == kNoMemory)
        throw std::bad_alloc();
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    throw std::runtime_error(std::string("SHA-256: ") + step + " failed: status " + code);
}

// Opened once for the process: opening a provider loads and searches the
// system's algorithm table, which would cost more than hashing a small file.
// A failed open is tried again by the next hash. The handle is shared by
// every thread (CNG allows that) and kept to the end.
BCRYPT_ALG_HANDLE Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        const NTSTATUS status = BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        if (!BCRYPT_SUCCESS(status))
            Fail("opening the algorithm", status);
        return opened;
    }();
    return provider;
}

}  // namespace

struct Sha256::State {
    State()
    {
        // No buffer of ours: the system keeps the hash object itself.
        const NTSTATUS status = BCryptCreateHash(Provider(), &hash, nullptr, 0, nullptr, 0, 0);
        if (!BCRYPT_SUCCESS(status))
            Fail("starting", status);
    }
    ~State() { BCryptDestroyHash(hash); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(std::span<const std::uint8_t> bytes)
{
    // The call takes a 32-bit length; a larger piece goes in several.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kMostAtOnce);
        const NTSTATUS status =
            BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(size), 0);
        if (!BCRYPT_SUCCESS(status))
            Fail("hashing", status);
        bytes = bytes.subspan(size);
    }
}

Sha256::Digest Sha256::Finish()
{
    Digest digest{};
    const NTSTATUS status = BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status))
        Fail("finishing", status);
    return digest;
}

}  // namespace quav
