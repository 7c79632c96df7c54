/*
 * Tests the registry reader against real keys under the current user. The fixture writes one value
 * of each interesting type and a few nested subkeys before each test, and its ScratchKeys member
 * removes them afterwards. Each test then takes a reader from the registry object, opens a key,
 * and reads relative to whichever key was opened last.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "registry/win32/win32_registry.h"
#include "scratch_registry.h"

namespace quav {
namespace {

const std::string kScratch = "Software\\QuavRegistryTest";
// Backslash is the only separator in a registry path, so this whole string, with its # and ?
// signs, names a single subkey.
const std::string kInterface = "##?#USB#VID_1A2B&PID_0001#ABC#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

// Members are destroyed in reverse order, so keys_ goes last and deletes the tree after the
// registry object is gone.
class RegistryReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys_.Integer(kScratch, "Count", 3);
        keys_.Text(kScratch, "Text", "hello");
        keys_.Text(kScratch, "Expand", "%SystemRoot%\\Fonts", REG_EXPAND_SZ);
        // Stores 13 characters as 26 bytes with no closing zero. Windows permits such a value, so
        // the reader must neither run past the end nor cut off the last letter.
        const std::wstring bare = L"no terminator";
        keys_.Set(kScratch, "Bare", REG_SZ, bare.data(), static_cast<DWORD>(bare.size() * sizeof(wchar_t)));
        const unsigned char blob[] = {1, 2, 3, 4};
        keys_.Set(kScratch, "Blob", REG_BINARY, blob, sizeof blob);
        keys_.Text(kScratch, "Caf\xC3\xA9 (TrueType)", "cafe.ttf");
        keys_.Text(kScratch + "\\" + kInterface, "DeviceInstance", "USB\\VID_1A2B&PID_0001\\ABC");
        keys_.Text(kScratch + "\\" + kInterface + "\\#\\Device Parameters", "Port Description", "QUAV 4T");
        keys_.Key(kScratch + "\\Second");
    }

    ScratchKeys keys_{HKEY_CURRENT_USER};
    Win32Registry registry_{Win32Registry::Hive::CurrentUser};
};

TEST_F(RegistryReaderTest, ValuesByType)
{
    auto reader = registry_.NewReader();
    // This path starts with a backslash while the next test opens the same key without one; both
    // forms must work.
    ASSERT_TRUE(reader->OpenKey("\\" + kScratch));
    EXPECT_EQ(reader->ReadInteger("Count"), 3);
    EXPECT_EQ(reader->ReadString("Text"), "hello");
    EXPECT_EQ(reader->ReadString("Bare"), "no terminator");
    EXPECT_EQ(reader->ReadString("Expand"), "%SystemRoot%\\Fonts");  // as stored, not expanded
    // A missing text reads as empty, whereas a missing integer is an error, as the last pair of
    // the loop below shows.
    EXPECT_EQ(reader->ReadString("Missing"), "");

    // A wrong type is an error that names the value, for integers and texts.
    for (const auto& [name, asInteger] : std::vector<std::pair<std::string, bool>>{
             {"Blob", false}, {"Count", false}, {"Text", true}, {"Missing", true}}) {
        try {
            // The two reads return different types, and the casts to void let them share one
            // conditional expression.
            asInteger ? (void)reader->ReadInteger(name) : (void)reader->ReadString(name);
            ADD_FAILURE() << name << " read without an error";
        } catch (const RegistryReadError& error) {
            EXPECT_NE(std::string(error.what()).find("'" + name + "'"), std::string::npos) << error.what();
        }
    }
}

TEST_F(RegistryReaderTest, NamesOfSubkeysAndValues)
{
    auto reader = registry_.NewReader();
    ASSERT_TRUE(reader->OpenKey(kScratch));
    std::vector<std::string> subkeys = reader->SubkeyNames();
    std::sort(subkeys.begin(), subkeys.end());  // the system's order is its own
    // Only direct children are listed: the # key and Device Parameters below the interface key
    // must not appear.
    EXPECT_EQ(subkeys, (std::vector<std::string>{kInterface, "Second"}));

    std::vector<std::string> values = reader->ValueNames();
    std::sort(values.begin(), values.end());
    // The non-ASCII name comes back as the same UTF-8 bytes it was written with.
    EXPECT_EQ(values, (std::vector<std::string>{"Bare", "Blob", "Caf\xC3\xA9 (TrueType)", "Count", "Expand", "Text"}));
}

TEST_F(RegistryReaderTest, KeysOpenByAbsolutePathAndAreNeverCreated)
{
    auto reader = registry_.NewReader();
    ASSERT_TRUE(reader->OpenKey("\\" + kScratch + "\\" + kInterface + "\\#\\Device Parameters"));
    EXPECT_EQ(reader->ReadString("Port Description"), "QUAV 4T");

    // A failed open keeps the key opened before it.
    EXPECT_FALSE(reader->OpenKey("\\" + kScratch + "\\Absent"));
    // Exists only opens the key and cannot create it, so this shows that the failed open left
    // nothing behind.
    EXPECT_FALSE(keys_.Exists(kScratch + "\\Absent"));
    EXPECT_EQ(reader->ReadString("Port Description"), "QUAV 4T");

    auto fresh = registry_.NewReader();
    // With no key opened, reads give empty results instead of errors, even though a value called
    // Text exists in the scratch key.
    EXPECT_EQ(fresh->ReadString("Text"), "");
    EXPECT_TRUE(fresh->SubkeyNames().empty());
}

}  // namespace
}  // namespace quav
