#include "checksum/linux/libcrypto_calls.h"

#include <dlfcn.h>

#include <stdexcept>

namespace quav {
namespace {

std::string LastDlError()
{
    const char* reason = dlerror();
    return reason ? reason : "no reason given";
}

template <typename Function>
bool Find(void* library, const char* file, const char* name, Function& function, std::string& failure)
{
    dlerror();
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        failure = std::string(file) + " lacks " + name + ": " + LastDlError();
    return function != nullptr;
}

}  // namespace

LibcryptoCalls LoadLibcryptoCalls(const char* file)
{
    LibcryptoCalls calls;
    // Kept loaded to the end of the process: the method fetched from it is.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        calls.failure = std::string("cannot load ") + file + ": " + LastDlError();
        return calls;
    }
    std::string& failure = calls.failure;
    const bool found = Find(library, file, "EVP_MD_fetch", calls.mdFetch, failure) &&
                       Find(library, file, "EVP_MD_CTX_new", calls.contextNew, failure) &&
                       Find(library, file, "EVP_MD_CTX_free", calls.contextFree, failure) &&
                       Find(library, file, "EVP_DigestInit_ex2", calls.digestInit, failure) &&
                       Find(library, file, "EVP_DigestUpdate", calls.digestUpdate, failure) &&
                       Find(library, file, "EVP_DigestFinal_ex", calls.digestFinal, failure) &&
                       Find(library, file, "ERR_get_error", calls.errorGet, failure) &&
                       Find(library, file, "ERR_clear_error", calls.errorClear, failure) &&
                       Find(library, file, "ERR_error_string_n", calls.errorString, failure);
    if (!found) {
        // Half a table is no table: nothing may call through it.
        std::string reason = std::move(calls.failure);
        calls = LibcryptoCalls{};
        calls.failure = std::move(reason);
    }
    return calls;
}

const LibcryptoCalls& Libcrypto()
{
    // A library that is missing now is missing for the rest of the run.
    static const LibcryptoCalls calls = LoadLibcryptoCalls(kLibcryptoFile);
    if (!calls.failure.empty())
        throw std::runtime_error("SHA-256: " + calls.failure);
    return calls;
}

}  // namespace quav
