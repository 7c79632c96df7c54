#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>

#include <string>

namespace quav {

// The few libcrypto functions SHA-256 calls, found in the library when it is
// first needed rather than by the loader at every start: most runs never hash,
// and loading libcrypto costs a send's start more than the rest of it.
struct LibcryptoCalls {
    decltype(&::EVP_MD_fetch) mdFetch = nullptr;
    decltype(&::EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&::EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&::EVP_DigestInit_ex2) digestInit = nullptr;
    decltype(&::EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) digestFinal = nullptr;
    decltype(&::ERR_get_error) errorGet = nullptr;
    decltype(&::ERR_clear_error) errorClear = nullptr;
    decltype(&::ERR_error_string_n) errorString = nullptr;
    // Empty when every function was found; otherwise why not, naming the
    // library file, and no function is set.
    std::string failure;
};

inline constexpr const char* kLibcryptoFile = "libcrypto.so.3";

// The functions from the library file `file`, or the reason they cannot be had.
LibcryptoCalls LoadLibcryptoCalls(const char* file);

// This process's libcrypto, loaded once; throws std::runtime_error
// ("SHA-256: ...") when it cannot be had, every time it is asked for.
const LibcryptoCalls& Libcrypto();

}  // namespace quav
