/*
 * Loads settings from TOML text written to a temporary file and checks the values read, or the
 * message raised when the text is refused. The fixture owns one path: Write replaces the file's
 * contents and hands the path to LoadSettings, and TearDown removes the file after each test.
 * Accepted texts show defaults, overrides and the one form addresses are brought to; refused texts
 * must give the file, the line and the reason.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "settings/platform_paths.h"
#include "settings/settings.h"

namespace quav {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Opening the stream truncates the file, so the table of bad files can reuse one path. The
    // stream is a temporary, closed and flushed at the end of its own statement, before the caller
    // gets the path and reads it.
    std::filesystem::path Write(const std::string& text)
    {
        std::ofstream(path_) << text;
        return path_;
    }
    // Also runs after tests that wrote nothing; remove then returns false and does not throw.
    void TearDown() override { std::filesystem::remove(path_); }
    // The process id keeps test programs running at the same time off each other's file. Tests
    // within one process share the name and depend on running one after another.
    std::filesystem::path path_ =
        std::filesystem::temp_directory_path() / ("quav-settings-" + std::to_string(::getpid()) + ".toml");
};

TEST_F(SettingsTest, MissingFileGivesDefaults)
{
    // Neither the file nor its directory exists, and that is no error: the load returns a full set
    // of defaults.
    const Settings s = LoadSettings("/nonexistent/quav/settings.toml");
    EXPECT_EQ(s.usbVendorId, "1A2B");
    EXPECT_EQ(s.codeWords.dlFirmware, "pivrus");
    EXPECT_EQ(s.codeWords.changeMode, "fentowlarby");
    EXPECT_EQ(s.codeWords.binaryFile, "tusk");
    EXPECT_EQ(s.ports.at("COM1"), DefaultSerialNode(1));
    EXPECT_EQ(s.ports.at("COM8"), DefaultSerialNode(8));
    EXPECT_EQ(s.ports.at("LPT1"), DefaultParallelNode());
    EXPECT_EQ(s.fontNameEncoding, "WINDOWS-1252");
}

TEST_F(SettingsTest, ValuesOverrideDefaultsKeyByKey)
{
    // Each table is merged with its defaults, not put in their place: setting change_mode leaves
    // dl_firmware alone, and setting COM3 leaves COM1 on its default node.
    const Settings s = LoadSettings(Write(R"(
usb_vendor_id = "0a5f"
[code_words]
change_mode = "swap"
[ports]
COM3 = "/dev/ttyUSB0"
)"));
    EXPECT_EQ(s.usbVendorId, "0A5F");  // the case the registry's key names use
    EXPECT_EQ(s.codeWords.changeMode, "swap");
    EXPECT_EQ(s.codeWords.dlFirmware, "pivrus");
    EXPECT_EQ(s.ports.at("COM3"), "/dev/ttyUSB0");
    EXPECT_EQ(s.ports.at("COM1"), DefaultSerialNode(1));
}

TEST_F(SettingsTest, NetworkPrintersKeepTheFilesOrderAndOneAddressForm)
{
    // The three addresses cover what gets filled in: TCP: becomes lower case, a missing tcp: is
    // added, and a missing port becomes 9100 while the given 9101 stays. The brackets part the
    // colons of the IPv6 address from the one before the port.
    const Settings s =
        LoadSettings(Write("[ports]\nCOM2 = \"TCP:[fe80::1]\"\n"
                           "[network]\nZebra = \"10.0.0.9\"\n\"Back office\" = \"tcp:printer.lan:9101\"\n"));
    EXPECT_EQ(s.ports.at("COM2"), "tcp:[fe80::1]:9100");
    ASSERT_EQ(s.networkPrinters.size(), 2u);
    EXPECT_EQ(s.networkPrinters[0].name, "Zebra");
    EXPECT_EQ(s.networkPrinters[0].address, "tcp:10.0.0.9:9100");
    EXPECT_EQ(s.networkPrinters[1].name, "Back office");
    EXPECT_EQ(s.networkPrinters[1].address, "tcp:printer.lan:9101");
    // A network printer is entered in the ports map too, so its name resolves the same way as COM2
    // does.
    EXPECT_EQ(s.ports.at("Back office"), "tcp:printer.lan:9101");
}

TEST_F(SettingsTest, ANetworkPrinterMayBePinnedByTheUuidItAnnounces)
{
    // An entry may be a plain text or a table with address and uuid; both end up in the same list,
    // and the table's address is completed with its port like any other.
    const Settings s = LoadSettings(
        Write("[network]\nPlain = \"10.0.0.9\"\n"
              "Pinned = { address = \"tcp:10.0.0.5\", uuid = \"{8A3F1C2E-5B7D-4E9A-B1C6-0D2E4F6A8B9C}\" }\n"));
    ASSERT_EQ(s.networkPrinters.size(), 2u);
    EXPECT_EQ(s.networkPrinters[0].uuid, "");
    EXPECT_EQ(s.networkPrinters[1].address, "tcp:10.0.0.5:9100");
    // The braces are gone and the letters are lower case, so later comparisons meet one spelling.
    EXPECT_EQ(s.networkPrinters[1].uuid, "8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c");
    EXPECT_EQ(s.ports.at("Pinned"), "tcp:10.0.0.5:9100");
}

TEST_F(SettingsTest, BadFilesNameTheFileAndLine)
{
    struct Case {
        std::string text;
        std::string where;  // what the message must begin with, after the path
        std::string says;
    };
    const Case cases[] = {
        {"usb_vendor_id = \"1A2B\"\n[code_words\n", ":2", ""},
        {"\n\nusb_vendor_id = \"12345\"\n", ":3", "four hexadecimal digits"},
        {"usb_vendor_id = 1234\n", ":1", "text in quotes"},
        {"[ports]\nCOM9 = \"/dev/ttyS8\"\n", ":2", "unknown port \"COM9\""},
        {"code_words = 3\n", ":1", "must be a table"},
        {"\nusb_vendr_id = \"0A5F\"\n", ":2", "unknown setting \"usb_vendr_id\""},
        {"[code_words]\nchange_mod = \"x\"\n", ":2", "unknown setting \"code_words.change_mod\""},
        {"[code_words]\ndl_firmware = \"\"\n", ":2", "1 to 20 characters"},
        {"[code_words]\ntusk = 1\nbinary_file = \"abcdefghijklmnopqrstu\"\n", ":2", "unknown setting"},
        {"[code_words]\nbinary_file = \"abcdefghijklmnopqrstu\"\n", ":2", "1 to 20 characters"},
        {"[ports]\nLPT1 = \"tcp:printer:99999\"\n", ":2", "ports.LPT1: \"tcp:printer:99999\": the port must"},
        {"[network]\nShop = \"tcp:\"\n", ":2", "network.Shop: \"tcp:\": the host is missing"},
        {"[network]\nShop = 9100\n", ":2", "must be an address in quotes"},
        {"[network]\nlpt1 = \"10.0.0.5\"\n", ":2", "\"lpt1\" is already the name of the connection LPT1 (ports.LPT1)"},
        {"[network]\n\"COM3 115200\" = \"10.0.0.5\"\n", ":2", "\"COM3 115200\" is already the name of the connection COM3"},
        {"[network]\nusb = \"10.0.0.5\"\n", ":2", "already the name of the connection USB"},
        {"[network]\nA = \"10.0.0.5\"\n\"a 115200\" = \"10.0.0.6\"\n", ":3",
         "\"a 115200\" is already the name of the network printer \"A\""},
        // An unclosed quote, in the words of the file rather than the parser's.
        {"usb_vendor_id = \"1A2B\ncode_words = 3\n", ":1", "a text in quotes is not closed"},
        {"[network]\n\"a/b\" = \"10.0.0.5\"\n", ":2", "no / or \\"},
        {"network = \"10.0.0.5\"\n", ":1", "network must be a table"},
        {"[network]\nShop = { address = \"10.0.0.5\", uid = \"x\" }\n", ":2", "unknown setting \"network.Shop.uid\""},
        {"[network]\nShop = { uuid = \"8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c\" }\n", ":2", "network.Shop needs an address"},
        {"[network]\nShop = { address = \"10.0.0.5\", uuid = \"8a3f1c2e\" }\n", ":2", "network.Shop.uuid must be a UUID"},
        {"[network]\nShop = { address = 5 }\n", ":2", "must be an address in quotes"},
    };
    for (const auto& c : cases) {
        try {
            // Getting past this call means the bad text was accepted. ADD_FAILURE records that and
            // lets the loop go on, so one bad row does not hide the others.
            LoadSettings(Write(c.text));
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SettingsError& error) {
            const std::string message = error.what();
            // With a start position of 0, rfind can match only at the beginning, so this asks
            // whether the message starts with the path and line.
            EXPECT_EQ(message.rfind(path_.string() + c.where, 0), 0u) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace quav
