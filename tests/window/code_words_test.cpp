/*
 * Drives MainWindowModel without a window, in two groups. Text typed on the firmware button goes
 * through a character buffer that reveals buttons when it equals a code word; a list choice, made
 * of an item number and a text, becomes a port index, a chosen connection or a font letter. The
 * table tests use a new model for each row, while the connection and font letter tests keep one
 * model, so a later choice there also has to replace the earlier one.
 */
#include <gtest/gtest.h>

#include "window/list_choice.h"
#include "window/main_window_model.h"

namespace quav::window {
namespace {

// Type and the case table fill this by position, and the three flags share a type, so a changed
// order would still compile and mix up the buttons.
struct Revealed {
    bool dl, binary, changeMode;
};

Revealed Type(const std::string& typed, CodeWords words = {})
{
    MainWindowModel model(words);
    model.TypeOnFirmwareButton(typed);
    return {model.IsShown(Action::DlFirmware), model.IsShown(Action::BinaryFile), model.IsShown(Action::ChangeMode)};
}

TEST(CodeWords, RevealButtonsByTheBufferRules)
{
    struct Case {
        std::string typed;
        Revealed expected;
    };
    // The whole buffer is compared, so a match has to empty it: after "pivrus" the letters of
    // "tusk" start afresh. With 20 x's the p is the 21st character and goes with them, leaving
    // "ivrus"; with 21 the buffer is already empty when the p arrives.
    const Case cases[] = {
        {"", {false, false, false}},
        {"pivrus", {true, false, false}},
        {"tusk", {false, true, false}},
        {"fentowlarby", {false, false, true}},
        {"pivrustusk", {false, true, false}},  // the two file buttons never show together
        {"tuskpivrus", {true, false, false}},
        {"fentowlarbytuskpivrus", {true, false, true}},
        {"xpivrus", {false, false, false}},    // a character before the word stays in the buffer
        {"pivrux\bs", {false, false, false}},  // a backspace is a character, not an edit
        {"Pivrus", {false, false, false}},
        {std::string(21, 'x') + "pivrus", {true, false, false}},  // the 21st character empties the buffer
        {std::string(20, 'x') + "pivrus", {false, false, false}},
    };
    for (const Case& c : cases) {
        const Revealed shown = Type(c.typed);
        EXPECT_EQ(shown.dl, c.expected.dl) << c.typed;
        EXPECT_EQ(shown.binary, c.expected.binary) << c.typed;
        EXPECT_EQ(shown.changeMode, c.expected.changeMode) << c.typed;
    }
}

TEST(CodeWords, ComeFromSettingsAndCountCharactersNotBytes)
{
    CodeWords words;
    words.binaryFile = "Sésame";
    EXPECT_FALSE(Type("tusk", words).binary);
    EXPECT_TRUE(Type("Sésame", words).binary);
    EXPECT_TRUE(Type(std::string(21, '-') + "Sésame", words).binary);
    // Twenty characters, 21 bytes: the buffer holds characters.
    words.binaryFile = "é" + std::string(19, 'a');
    // Counted in bytes, the last letter would be the 21st and would empty the buffer before the
    // word could match.
    EXPECT_TRUE(Type(words.binaryFile, words).binary);
    words.dlFirmware.clear();  // an empty word never matches
    // The buffer is empty here as well, so a plain comparison of the two would find them equal and
    // reveal the button.
    EXPECT_FALSE(Type("", words).dl);
}

TEST(CodeWords, SetTheRevealedClientHeightOnce)
{
    MainWindowModel model({});
    std::vector<MainWindowModel::Part> parts;
    model.SetListener([&parts](MainWindowModel::Part part) { parts.push_back(part); });
    model.TypeOnFirmwareButton("pivru");
    EXPECT_FALSE(model.ClientHeight());
    EXPECT_TRUE(parts.empty());
    // The word is completed by a second call, so the buffer has to last from one call to the next.
    model.TypeOnFirmwareButton("s");
    EXPECT_EQ(model.ClientHeight(), 240);
    EXPECT_EQ(parts, (std::vector{MainWindowModel::Part::ClientHeight, MainWindowModel::Part::Actions}));
}

TEST(ListChoice, PortIndexFollowsTheConnectionList)
{
    struct Case {
        int item;
        std::string text;  // empty: the item's own text
        int portIndex;
    };
    // The text decides over the number: item 0 with "COM2 115200" gives 2, because that text is
    // item 3 and the items after the first count from 0. Item 0 itself gives 300.
    const Case cases[] = {
        {0, "", 300},           {1, "", 0}, {2, "", 1}, {4, "", 3}, {9, "", 8}, {-1, "", -1},
        {0, "COM9 115200", -1},  // a typed text that names no item
        {0, "COM2 115200", 2},   // one that names an item picks it
        {0, "com2 115200", -1},  // exactly
    };
    for (const Case& c : cases) {
        MainWindowModel model({});
        // Item -1 stands for no item and must not reach the index, where the cast would turn it
        // into a huge number.
        const std::string text = !c.text.empty() ? c.text
                                 : c.item >= 0   ? PortItems()[static_cast<std::size_t>(c.item)]
                                                 : "";
        model.SetPortChoice({c.item, text});
        EXPECT_EQ(model.PortIndex(), c.portIndex) << c.item << " " << c.text;
    }
    EXPECT_EQ(PortItems().size(), 10u);
    EXPECT_EQ(PortItems().back(), "COM8 115200");
}

TEST(ListChoice, ConnectionsFoundFollowTheTenDesignedOnes)
{
    std::vector<quav::Connection> connections;
    for (const quav::DesignedPort& port : quav::DesignedPorts())
        connections.push_back({std::string(port.label), "", port.type, port.line, std::string(port.name), {},
                               port.portIndex});
    connections.push_back({"ttyUSB0 115200", "/dev/ttyUSB0"});
    connections.push_back({"Shipping desk", "tcp:10.0.0.5:9100", quav::ConnectionType::Network,
                           quav::LineRules::None});
    MainWindowModel model({});
    model.SetConnections(connections);
    ASSERT_EQ(model.ConnectionItems().size(), 12u);
    EXPECT_EQ(model.ConnectionItems()[9], "COM8 115200");
    model.SetPortChoice({10, "ttyUSB0 115200"});
    // A found connection's index is its place in the list, 10 or 11 here, whereas the designed
    // COM1 at place 2 keeps its own index 1.
    EXPECT_EQ(model.PortIndex(), 10);
    ASSERT_TRUE(model.ChosenConnection());
    EXPECT_EQ(model.ChosenConnection()->target, "/dev/ttyUSB0");
    EXPECT_EQ(model.ChosenPort().type, quav::ConnectionType::Serial);
    model.SetPortChoice({0, "Shipping desk"});  // typed
    EXPECT_EQ(model.PortIndex(), 11);
    EXPECT_EQ(model.ChosenPort().name, "Shipping desk");
    EXPECT_EQ(model.ChosenPort().type, quav::ConnectionType::Network);
    EXPECT_FALSE(model.ChosenPort().WaitsForClearToSend());
    model.SetPortChoice({2, "COM1 115200"});
    EXPECT_EQ(model.PortIndex(), 1);
    EXPECT_EQ(model.ChosenPort().name, "COM1");
    model.SetPortChoice({8, "COM7 115200"});
    EXPECT_EQ(model.ChosenPort().line, quav::LineRules::AsTheSystemHasThem);
    model.SetPortChoice({0, "USB"});
    EXPECT_EQ(model.ChosenPort().name, "");  // found when it opens
    EXPECT_EQ(model.ChosenPort().type, quav::ConnectionType::Usb);
    model.SetPortChoice({-1, ""});
    EXPECT_FALSE(model.ChosenConnection());
    EXPECT_EQ(model.ChosenPort().name, "");
    // USB also has an empty name, so only the type tells "nothing chosen" from a USB port.
    EXPECT_NE(model.ChosenPort().type, quav::ConnectionType::Usb);
}

TEST(ListChoice, FontLetterFollowsTheFontNumberList)
{
    MainWindowModel model({});
    EXPECT_EQ(model.FontLetter(), 'A');
    model.SetFontLetterChoice({25, "TZ"});
    EXPECT_EQ(model.FontLetter(), 'Z');
    model.SetFontLetterChoice({3, "TE"});
    EXPECT_EQ(model.FontLetter(), 'E');
    // The letter is 'A' plus the place of the text: "TE" is at 4 and gives 'E', whatever the
    // number 3 says. A text that names no item counts as -1, and the character before 'A' is '@'.
    model.SetFontLetterChoice({3, "T?"});
    EXPECT_EQ(model.FontLetter(), '@');
    EXPECT_EQ(FontLetterItems().size(), 26u);
}

}  // namespace
}  // namespace quav::window
