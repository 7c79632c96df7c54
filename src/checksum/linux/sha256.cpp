#include "checksum/sha256.h"

#include <new>
#include <stdexcept>

#include "checksum/linux/libcrypto_calls.h"

namespace quav {
namespace {

// What the library said went wrong, as an exception; its error queue is
// emptied, so that a later, unrelated failure on this thread is not
// explained by this one.
[[noreturn]] void Fail(const LibcryptoCalls& crypto, const char* step)
{
    const unsigned long code = crypto.errorGet();
    crypto.errorClear();
    if (code != 0 && ERR_GET_REASON(code) == ERR_R_MALLOC_FAILURE)
        throw std::bad_alloc();
    char reason[256] = "no reason given";
    if (code != 0)
        crypto.errorString(code, reason, sizeof reason);
    throw std::runtime_error(std::string("SHA-256: ") + step + " failed: " + reason);
}

// Fetched once for the process: a fetch searches the providers under a lock,
// which would cost more than hashing a small file. A failed fetch is tried
// again by the next hash. The method is kept to the end, as the library's
// own cached methods are.
const EVP_MD* Method(const LibcryptoCalls& crypto)
{
    static const EVP_MD* const method = [&] {
        EVP_MD* fetched = crypto.mdFetch(nullptr, "SHA256", nullptr);
        if (!fetched)
            Fail(crypto, "finding the algorithm");
        return fetched;
    }();
    return method;
}

}  // namespace

struct Sha256::State {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { Libcrypto().contextFree(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context;
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
    const LibcryptoCalls& crypto = Libcrypto();
    const EVP_MD* method = Method(crypto);
    state_->context.reset(crypto.contextNew());
    if (!state_->context)
        throw std::bad_alloc();
    if (crypto.digestInit(state_->context.get(), method, nullptr) != 1)
        Fail(crypto, "starting");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(std::span<const std::uint8_t> bytes)
{
    const LibcryptoCalls& crypto = Libcrypto();
    if (crypto.digestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1)
        Fail(crypto, "hashing");
}

Sha256::Digest Sha256::Finish()
{
    Digest digest{};
    unsigned int size = 0;
    const LibcryptoCalls& crypto = Libcrypto();
    if (crypto.digestFinal(state_->context.get(), digest.data(), &size) != 1)
        Fail(crypto, "finishing");
    if (size != digest.size())
        throw std::runtime_error("SHA-256: the library gave a digest of " + std::to_string(size) + " bytes");
    return digest;
}

}  // namespace quav
