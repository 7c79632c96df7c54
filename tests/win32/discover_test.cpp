/*
 * Runs quav's discover command where the system cannot browse DNS-SD, and expects a reason and
 * exit code 0 both as text and as JSON.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "child_process.h"
#include "config_folder.h"
#include "temp_dir.h"

namespace quav {
namespace {

using testing::RunToEnd;

// Looks both calls up at run time: importing them would keep this test program itself from
// starting where they are missing. One without the other counts as unable to browse.
bool SystemBrowsesDnsSd()
{
    HMODULE dnsapi = LoadLibraryW(L"dnsapi.dll");
    const bool has = dnsapi && GetProcAddress(dnsapi, "DnsServiceBrowse") && GetProcAddress(dnsapi, "DnsServiceResolve");
    if (dnsapi)
        FreeLibrary(dnsapi);
    return has;
}

// quav.exe starts where dnsapi.dll lacks the DNS-SD calls (Wine, Windows
// before 10 1903), says why it cannot browse, and lists the rest.
TEST(WineDiscover, WithoutTheSystemsBrowserItSaysWhatItNeeds)
{
    if (SystemBrowsesDnsSd())
        GTEST_SKIP() << "skipped: this system's dnsapi.dll browses DNS-SD";
    const testing::TempDir dir;
    testing::UseConfigFolder(dir / "config");

    const auto text = RunToEnd({QUAV_BIN, "discover", "--time", "0.2"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.err, "quav: finding network printers needs Windows 10 1903 or later\n");

    const auto json = RunToEnd({QUAV_BIN, "--json", "discover", "--time", "0.2"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // With --json the reason is expected on standard output as a status, where the text form puts
    // it on standard error.
    EXPECT_NE(json.out.find(R"("status":"no-service","detail":"finding network printers needs Windows 10 1903 or later")"),
              std::string::npos)
        << json.out;
}

}  // namespace
}  // namespace quav
