#include <gtest/gtest.h>

#include "child_process.h"
#include "config_folder.h"
#include "temp_dir.h"

namespace quav {
namespace {

using testing::RunToEnd;

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Windows gives USB printers to every user through its drivers: quav.exe has
// no udev rule to offer, and sends the user to Device Manager for the vendor id.
TEST(WineAdvice, NoLinuxAdviceOnWindows)
{
    const testing::TempDir dir;
    testing::UseConfigFolder(dir / "config");

    const auto help = RunToEnd({QUAV_BIN, "--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_TRUE(Has(help.out, "ports")) << help.out;
    EXPECT_FALSE(Has(help.out, "udev")) << help.out;

    const auto rule = RunToEnd({QUAV_BIN, "udev-rule"});
    EXPECT_EQ(rule.exitCode, 2) << rule.out;
    EXPECT_FALSE(Has(rule.out, "sudo")) << rule.out;

    // The vendor id is still the placeholder: where to find the real one.
    const auto ports = RunToEnd({QUAV_BIN, "ports"});
    EXPECT_EQ(ports.exitCode, 0) << ports.err;
    const std::string told = ports.out + ports.err;
    EXPECT_TRUE(Has(told, "VID_xxxx in the printer's hardware id: Device Manager")) << told;
    EXPECT_FALSE(Has(told, "lsusb")) << told;
    EXPECT_FALSE(Has(told, "sudo")) << told;
}

}  // namespace
}  // namespace quav
