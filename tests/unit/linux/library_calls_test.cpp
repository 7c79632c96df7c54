#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "checksum/linux/libcrypto_calls.h"
#include "discovery/linux/avahi_calls.h"
#include "fonts/linux/fontconfig_calls.h"

namespace quav {
namespace {

// What a load left: its failure text and whether any function was set, so
// that a half-loaded table is caught as surely as a wrong message.
struct Loaded {
    std::string failure;
    bool anyFunction = false;
};

Loaded Crypto(const char* file)
{
    const LibcryptoCalls calls = LoadLibcryptoCalls(file);
    return {calls.failure, calls.mdFetch || calls.errorString};
}

// The client library is asked for by `file`; the common one is the system's.
Loaded AvahiClient(const char* file)
{
    const AvahiCalls calls = LoadAvahiCalls(kAvahiCommonFile, file);
    return {calls.failure, calls.simplePollNew || calls.serviceResolverFree};
}

Loaded Fonts(const char* file)
{
    const FontconfigCalls calls = LoadFontconfigCalls(file);
    return {calls.failure, calls.initLoadConfigAndFonts || calls.fontSetDestroy};
}

TEST(LibraryCalls, ALibraryThatCannotBeHadIsNamedWithTheReason)
{
    struct Case {
        const char* what;
        std::function<Loaded(const char*)> load;
        const char* file;
        std::string expected;  // the start of the failure
    };
    const Case cases[] = {
        {"no such crypto library", Crypto, "libquav-absent.so.9", "cannot load libquav-absent.so.9: "},
        {"no such font library", Fonts, "libquav-absent.so.9", "cannot load libquav-absent.so.9: "},
        // Each library stands in for the other: it loads, but lacks the first function asked for.
        {"crypto calls from fontconfig", Crypto, kFontconfigFile, std::string(kFontconfigFile) + " lacks EVP_MD_fetch: "},
        {"font calls from libcrypto", Fonts, kLibcryptoFile,
         std::string(kLibcryptoFile) + " lacks FcInitLoadConfigAndFonts: "},
        {"no such avahi client library", AvahiClient, "libquav-absent.so.9", "cannot load libquav-absent.so.9: "},
        // The common library's calls are found; the first client call is not.
        {"avahi client calls from fontconfig", AvahiClient, kFontconfigFile,
         std::string(kFontconfigFile) + " lacks avahi_client_new: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = c.load(c.file);
        EXPECT_TRUE(loaded.failure.starts_with(c.expected)) << loaded.failure;
        EXPECT_GT(loaded.failure.size(), c.expected.size()) << "dlerror's reason is missing";
        EXPECT_FALSE(loaded.anyFunction);
    }
}

TEST(LibraryCalls, TheSystemsLibrariesGiveEveryFunction)
{
    EXPECT_EQ(Crypto(kLibcryptoFile).failure, "");
    EXPECT_EQ(Fonts(kFontconfigFile).failure, "");
    EXPECT_EQ(AvahiClient(kAvahiClientFile).failure, "");
}

}  // namespace
}  // namespace quav
