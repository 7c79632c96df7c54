#include "checksum/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace quav {
namespace {

// What the library said went wrong, as an exception; its error queue is
// emptied, so that a later, unrelated failure on this thread is not
// explained by this one.
[[noreturn]] void Fail(const char* step)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code != 0 && ERR_GET_REASON(code) == ERR_R_MALLOC_FAILURE)
        throw std::bad_alloc();
    char reason[256] = "no reason given";
    if (code != 0)
        ERR_error_string_n(code, reason, sizeof reason);
    throw std::runtime_error(std::string("SHA-256: ") + step + " failed: " + reason);
}

// Fetched once for the process: a fetch searches the providers under a lock,
// which would cost more than hashing a small file. A failed fetch is tried
// again by the next hash. The method is kept to the end, as the library's
// own cached methods are.
const EVP_MD* Method()
{
    static const EVP_MD* const method = [] {
        EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        if (!fetched)
            Fail("finding the algorithm");
        return fetched;
    }();
    return method;
}

}  // namespace

struct Sha256::State {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> context;
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
    const EVP_MD* method = Method();
    state_->context.reset(EVP_MD_CTX_new());
    if (!state_->context)
        throw std::bad_alloc();
    if (EVP_DigestInit_ex2(state_->context.get(), method, nullptr) != 1)
        Fail("starting");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(std::span<const std::uint8_t> bytes)
{
    if (EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1)
        Fail("hashing");
}

Sha256::Digest Sha256::Finish()
{
    Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &size) != 1)
        Fail("finishing");
    if (size != digest.size())
        throw std::runtime_error("SHA-256: the library gave a digest of " + std::to_string(size) + " bytes");
    return digest;
}

}  // namespace quav
