/*
 * Follows announced network printers from the browse to what a user reads or pastes. Scripted
 * answers go through BrowseAnnouncedPrinters, which merges them into one AnnouncedPrinter per
 * instance. Other tests build such printers directly and hand them to the text and JSON listings,
 * or to the writers of TOML for the settings and for job files. That TOML is mostly checked by
 * parsing it with the program's own readers, so a name has to survive quoting, replacement and
 * numbering. The port of a job's printer keeps the announced name unchanged even where the
 * printer's own name had to change.
 */
#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <string>
#include <vector>

#include "cli/discover_listing.h"
#include "fake_service_browser.h"
#include "job/job_file.h"
#include "session/discover_toml.h"
#include "settings/settings.h"

namespace quav {
namespace {

using testing::FakeServiceBrowser;

// One answer carries a single address, so a printer with several addresses takes several answers.
// Host and port are the same throughout; only the instance tells printers apart.
ServiceAnswer Answer(const std::string& instance, const std::string& address,
                     std::vector<std::pair<std::string, std::string>> txt = {})
{
    return {instance, "printer-1.local", address, 9100, std::move(txt)};
}

// The merged form, built by hand so that the listing and TOML tests don't depend on how a browse
// merges its answers.
AnnouncedPrinter Printer(const std::string& instance, std::vector<std::string> addresses,
                         std::vector<std::pair<std::string, std::string>> txt = {})
{
    return {instance, "printer-1.local", std::move(addresses), 9100, std::move(txt)};
}

TEST(AnnouncementMerge, OnePrinterPerInstanceWithEachAddressOnceIpv4First)
{
    FakeServiceBrowser browser;
    // As a daemon tells them: each interface and protocol on its own, the
    // IPv6 answer first, one address seen on two interfaces.
    browser.answers = {
        Answer("Halle 2", "fe80::1%eth0", {{"UUID", "AB-CD"}}),
        Answer("Halle 2", "10.77.0.11", {{"UUID", "AB-CD"}}),
        Answer("Other", "10.77.0.12"),
        Answer("Halle 2", "10.77.0.11"),
        Answer("Halle 2", "fe80::1%eth1"),
        Answer("Halle 2", "192.168.5.11"),
        Answer("Halle 2", "fe80::1%eth0"),
    };
    const BrowseResult result = BrowseAnnouncedPrinters(browser, std::chrono::milliseconds(100));
    EXPECT_TRUE(result.status.ok());
    EXPECT_EQ(browser.browsed, std::vector<std::string>{kRawPrinterServiceType});
    ASSERT_EQ(result.printers.size(), 2u);
    EXPECT_EQ(result.printers[0].instance, "Halle 2");
    EXPECT_EQ(result.printers[0].addresses,
              (std::vector<std::string>{"10.77.0.11", "192.168.5.11", "fe80::1%eth0", "fe80::1%eth1"}));
    EXPECT_EQ(result.printers[0].Uuid(), "ab-cd");
    EXPECT_EQ(result.printers[0].FirstAddressTarget(), "tcp:10.77.0.11:9100");
    EXPECT_EQ(result.printers[1].instance, "Other");
}

TEST(AnnouncementMerge, ABrowseEndsOnceTheCallerHasWhatItNeeds)
{
    FakeServiceBrowser browser;
    browser.answers = {Answer("A", "10.0.0.1"), Answer("B", "10.0.0.2"), Answer("C", "10.0.0.3")};
    // FindAnnounced serves as the condition that ends the browse, asked about the printers found
    // so far. After A it finds nothing and the browse goes on; after B it matches, so C is never
    // handed over and the three seconds need not run out.
    const BrowseResult result =
        BrowseAnnouncedPrinters(browser, std::chrono::seconds(3), [] { return true; },
                                [](const std::vector<AnnouncedPrinter>& found) { return FindAnnounced(found, "B"); });
    EXPECT_EQ(browser.answersHanded, 2);
    EXPECT_EQ(result.printers.size(), 2u);
}

// A name as hostile as a network may announce: a terminal's escape
// sequences, a backslash, UTF-8.
const std::string kHostile = "Halle\x1B]0;owned\x07 2.OG \\ M\xC3\xBCller";

TEST(DiscoverListing, TheTerminalSeesNamesEscapedAndJsonHoldsThemAsAnnounced)
{
    BrowseResult browse;
    // The note holds a line break, which would add a sixth line to the text if printed raw. The
    // second "ty" has to lose to the first. Plain has no TXT entries, so its uuid in the JSON is
    // an empty string, not a missing key.
    browse.printers = {Printer(kHostile, {"10.77.0.11", "fe80::1%e0"},
                               {{"ty", "QUAV LP 4"}, {"note", "Halle\n2"}, {"UUID", "AB-CD"}, {"ty", "later"}, {"pdl", "x"}}),
                       Printer("Plain", {"10.77.0.12"})};
    const std::vector<NetworkPrinter> named{{"Office", "tcp:10.0.0.5:9100"}};
    const cli::DiscoverView view{browse, 3, named};

    // Control bytes are written as \x and two hex digits, while the backslash and the UTF-8 bytes
    // pass through as they are.
    const std::string text = cli::DiscoverText(view);
    EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    EXPECT_NE(text.find("Halle\\x1b]0;owned\\x07 2.OG \\ M\xC3\xBCller"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("Browsed 3 s for network printers (_pdl-datastream._tcp): 2 found\n", 0), 0u) << text;
    EXPECT_NE(text.find("10.77.0.11, fe80::1%e0"), std::string::npos) << text;
    EXPECT_NE(text.find("ty: QUAV LP 4; note: Halle\\x0a2; UUID: AB-CD"), std::string::npos) << text;
    EXPECT_NE(text.find("Named in the settings:\n  Office  tcp:10.0.0.5:9100\n"), std::string::npos) << text;
    // A row per printer, a line for the browse, one for the heading and one per name.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;

    // The order is fixed: the printers, then one record about the browse, then the printers named
    // in the settings.
    const auto lines = cli::DiscoverJson(view);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["kind"], "printer");
    EXPECT_EQ(lines[0]["instance"], kHostile);
    EXPECT_EQ(lines[0]["port_name"], "dnssd:" + kHostile);
    EXPECT_EQ(lines[0]["addresses"], (nlohmann::ordered_json{"10.77.0.11", "fe80::1%e0"}));
    EXPECT_EQ(lines[0]["uuid"], "ab-cd");
    EXPECT_EQ(lines[0]["txt"]["ty"], "QUAV LP 4") << "a key's first value is the record's";
    EXPECT_EQ(lines[0]["txt"]["pdl"], "x");
    EXPECT_EQ(lines[1]["uuid"], "");
    EXPECT_EQ(lines[2].dump(), R"({"kind":"browse","seconds":3,"status":"browsed","detail":""})");
    EXPECT_EQ(lines[3].dump(), R"({"kind":"network","name":"Office","address":"tcp:10.0.0.5:9100"})");
}

TEST(DiscoverListing, WithNothingToBrowseItListsTheNamedPrintersAlone)
{
    BrowseResult browse;
    // The text drops the browse line entirely, but the JSON keeps its browse record, so a script
    // can still read the status and the reason.
    browse.status = {BrowseStatus::Kind::NoService, "avahi-daemon is not running"};
    const std::vector<NetworkPrinter> named{{"Office", "tcp:10.0.0.5:9100"}};
    const cli::DiscoverView view{browse, 0, named};
    EXPECT_EQ(cli::DiscoverText(view), "Named in the settings:\n  Office  tcp:10.0.0.5:9100\n");
    const auto lines = cli::DiscoverJson(view);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["status"], "no-service");
    EXPECT_EQ(lines[0]["detail"], "avahi-daemon is not running");
}

// Each announced name, what the settings' [network] table reads back for it,
// and whether a comment says why it changed.
TEST(DiscoverToml, TheNetworkTableReadsBackAsTheSettingsWithEveryPrinter)
{
    struct Case {
        std::string announced;
        std::string settingsName;
    };
    const std::string longName(50, 'x');
    const std::vector<Case> cases = {
        {"Office printer", "Office printer"},
        {"Halle 2.OG", "Halle 2.OG"},
        {"plain_name-1", "plain_name-1"},
        {"Say \"hi\" # not a comment", "Say \"hi\" # not a comment"},
        {"M\xC3\xBCller \xE6\x97\xA5\xE6\x9C\xAC", "M\xC3\xBCller \xE6\x97\xA5\xE6\x9C\xAC"},
        {"A \\ B", "A - B"},
        {"A / B", "A - B (2)"},       // the same once changed: the second is numbered
        {"com3 115200", "com3 115200 (2)"},  // COM3 to the settings
        {"USB", "USB (2)"},
        {"Office", "Office (2)"},     // named in the settings already
        {"tcp:printer", "tcp-printer"},
        {"DNSSD:x", "DNSSD-x"},
        {"Tab\there", "Tab-here"},
        {longName, std::string(40, 'x')},
    };
    std::vector<AnnouncedPrinter> printers;
    for (std::size_t i = 0; i < cases.size(); ++i)
        printers.push_back(Printer(cases[i].announced, {"10.77.0." + std::to_string(i + 1)}));
    printers.push_back(Printer("Only IPv6", {"fe80::1%e0"}));
    // With no address there is nothing to write as a value, so this printer may appear only in a
    // comment.
    printers.push_back(Printer("No address", {}));

    const std::string existing = "[network]\nOffice = \"tcp:10.0.0.5\"\n";
    const Settings before = ParseSettings(existing, "settings.toml");
    const std::string table = session::NetworkTable(printers, before);
    // Pasted into the settings' own [network] table.
    const std::string pasted = existing + table.substr(table.find('\n') + 1);
    Settings after;
    try {
        after = ParseSettings(pasted, "settings.toml");
    } catch (const SettingsError& error) {
        // FAIL leaves the test, so the checks below never run on settings that were not read. The
        // table is printed to show which line was refused.
        FAIL() << error.what() << "\n" << table;
    }
    // The two extra entries are the existing Office, which comes first and shifts each case to i +
    // 1, and the printer with only an IPv6 address. That makes 16 for the 14 cases.
    ASSERT_EQ(after.networkPrinters.size(), cases.size() + 2) << table;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].announced);
        const NetworkPrinter& printer = after.networkPrinters[i + 1];
        EXPECT_EQ(printer.name, cases[i].settingsName);
        EXPECT_EQ(printer.address, "tcp:10.77.0." + std::to_string(i + 1) + ":9100");
        const bool commented = table.find("# announced as " + session::TomlString(cases[i].announced)) != std::string::npos;
        EXPECT_EQ(commented, cases[i].settingsName != cases[i].announced) << table;
    }
    // The brackets keep the colons of the IPv6 address apart from the one before the port.
    EXPECT_EQ(after.networkPrinters.back().address, "tcp:[fe80::1%e0]:9100");
    EXPECT_NE(table.find("# left out: \"No address\" announced no address"), std::string::npos) << table;
    EXPECT_NE(table.find("\nplain_name-1 = "), std::string::npos) << "a bare key stays bare";
}

TEST(DiscoverToml, NothingWritableWritesNoTableHeader)
{
    EXPECT_EQ(session::NetworkTable({}, Settings{}), "");
    // TOML has to be valid UTF-8, so a name with the byte 0xFF can't be written even in quotes.
    // The comment shows that byte escaped, and with no entry left there is no header.
    EXPECT_EQ(session::NetworkTable({Printer("Bad \xFF name", {"10.0.0.1"})}, Settings{}),
              "# left out: the printer announced as Bad \\xFF name has a name that is not UTF-8\n");
}

TEST(DiscoverToml, ThePrinterBlocksReadBackAsAJobsPrinters)
{
    struct Case {
        std::string announced;
        std::string jobName;
    };
    // A job's names follow other rules than the settings' names: the backslash and COM3 stay,
    // while a comma or a line break becomes "-". "North, left" therefore takes "North- left", and
    // the printer really announced under that name is numbered.
    const std::vector<Case> cases = {
        {"Halle 2.OG \\ M\xC3\xBCller", "Halle 2.OG \\ M\xC3\xBCller"},
        {"Say \"hi\"", "Say \"hi\""},
        {"COM3", "COM3"},
        {"North, left", "North- left"},
        {"North- left", "North- left (2)"},
        {"Line\nbreak", "Line-break"},
    };
    std::vector<AnnouncedPrinter> printers;
    for (const Case& c : cases)
        printers.push_back(Printer(c.announced, {"10.77.0.1"}));
    const std::string blocks = session::PrinterBlocks(printers);
    job::JobFile job;
    try {
        job = job::ParseJobFile("version = 1\n[[step]]\ninit = true\n" + blocks, "/jobs/job.toml");
    } catch (const job::JobFileError& error) {
        FAIL() << error.what() << "\n" << blocks;
    }
    ASSERT_EQ(job.printers.size(), cases.size()) << blocks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].announced);
        EXPECT_EQ(job.printers[i].name, cases[i].jobName);
        EXPECT_EQ(job.printers[i].port, "dnssd:" + cases[i].announced) << "the port is the name as announced";
    }
}

TEST(DiscoverToml, APrinterThatAnnouncesAUuidIsPinnedToIt)
{
    // The first UUID loses its urn:uuid: prefix and is put in lower case. The second is too short
    // for a UUID, so its block is written without one. Plain has no address and still gets a
    // block, because its port refers to the announced name.
    const std::string blocks = session::PrinterBlocks(
        {Printer("Halle 2", {"10.77.0.1"}, {{"UUID", "urn:uuid:8A3F1C2E-5B7D-4E9A-B1C6-0D2E4F6A8B9C"}}),
         Printer("Odd", {"10.77.0.2"}, {{"UUID", "ABCDEF01-2345"}}), Printer("Plain", {})});
    const job::JobFile job = job::ParseJobFile(
        "version = 1\n[[step]]\ninit = true\n" + blocks, "/jobs/job.toml");
    ASSERT_EQ(job.printers.size(), 3u) << blocks;
    EXPECT_EQ(job.printers[0].uuid, "8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c") << blocks;
    EXPECT_EQ(job.printers[1].uuid, "") << "a UUID a job cannot pin is left out, with the reason beside it\n" << blocks;
    EXPECT_NE(blocks.find("# announces UUID \"ABCDEF01-2345\""), std::string::npos) << blocks;
    EXPECT_EQ(job.printers[2].port, "dnssd:Plain") << "no address is needed";
}

}  // namespace
}  // namespace quav
