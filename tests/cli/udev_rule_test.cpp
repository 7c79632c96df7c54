#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "config_folder.h"
#include "temp_dir.h"

namespace quav {
namespace {

// The rule quav udev-rule prints for a vendor id as sysfs spells it: the ids
// of the printer's own USB device, never ATTRS, which would match a hub or dock
// of that vendor above any printer.
std::string RuleFor(const std::string& sysfsVendor)
{
    return "SUBSYSTEM==\"usbmisc\", KERNEL==\"lp[0-9]*\", IMPORT{builtin}=\"usb_id\"\n"
           "SUBSYSTEM==\"usbmisc\", KERNEL==\"lp[0-9]*\", ENV{ID_VENDOR_ID}==\"" +
           sysfsVendor + "\", ENV{ID_MODEL_ID}==\"0001\", TAG+=\"uaccess\"\n";
}

TEST(QuavUdevRule, TagsUsbPrintersOfTheVendorInTheSettings)
{
    testing::TempDir dir;
    testing::UseConfigFolder(dir / "config");
    struct Case {
        std::string settings;  // empty: no settings file at all
        int exitCode;
        std::string outHas;
        std::string errHas;
    };
    const Case cases[] = {
        {"", 0, RuleFor("1a2b") /* the default vendor */, ""},
        {"usb_vendor_id = \"04B8\"\n", 0, RuleFor("04b8"), ""},
        {"usb_vendor_id = \"0a5f\"\n", 0, RuleFor("0a5f"), ""},
        // Anything but four hex digits could change what the rule matches.
        {"usb_vendor_id = \"1a2b\\\", MODE=\\\"0666\"\n", 1, "", "usb_vendor_id must be four hexadecimal digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::vector<std::string> args{QUAV_BIN};
        if (!c.settings.empty())
            args.insert(args.end(), {"--config", dir.Write("settings.toml", c.settings)});
        args.push_back("udev-rule");
        const auto run = testing::RunToEnd(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        if (c.exitCode == 0) {
            // The rule's two lines; everything else is comment.
            EXPECT_TRUE(run.out.ends_with("\n" + c.outHas)) << run.out;
            EXPECT_EQ(run.out.find("ATTRS"), std::string::npos);
            EXPECT_EQ(run.out.find("MODE="), std::string::npos);
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
}

}  // namespace
}  // namespace quav
