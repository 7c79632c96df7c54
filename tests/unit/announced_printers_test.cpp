/*
 * Exercises finding printers by their DNS-SD announcements, and checking that a pinned printer
 * really is at the address reached. The fixture owns a fake browser with prepared answers, and the
 * catalogs and browses it builds reach that browser through a callback. Tests change the browser's
 * answers or status, then resolve names or check addresses. Besides the results they count the
 * looks made, because reusing an earlier look and ending one early are part of the behaviour under
 * test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection/connection_catalog.h"
#include "connection/printer_browse.h"
#include "connection/printer_pin.h"
#include "fake_service_browser.h"

namespace quav {
namespace {

using testing::FakeServiceBrowser;

// The hex escapes end at the "l" because it is no hex digit; a letter from a to f there would be
// read into the escape.
const std::string kOffice = "Office 2.OG \\ M\xC3\xBCller";  // as announced: space, dot, backslash, UTF-8
const std::string kOfficeUuid = "8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c";
const std::string kLabUuid = "11111111-2222-4333-8444-555555555555";

ServiceAnswer Answer(std::string instance, std::string address, std::string uuid = {})
{
    ServiceAnswer answer{std::move(instance), "printer.local", std::move(address), 9100, {}};
    // Without a UUID the TXT entry is left out altogether, not sent with an empty value.
    if (!uuid.empty())
        answer.txt.emplace_back("UUID", uuid);
    return answer;
}

// Three printers on the network, one announced over IPv4 and IPv6, one
// without a UUID; a settings entry pinned by UUID.
class AnnouncedPrinters : public ::testing::Test {
protected:
    AnnouncedPrinters()
    {
        // The order matters to the tests that count answers: the office's IPv4 answer is first,
        // Lab second, Plain third and the office's IPv6 answer last. The office UUID is in
        // capitals in the first answer and in small letters in the last, so both spellings have to
        // match one pin.
        browser.answers = {Answer(kOffice, "10.77.0.11", "8A3F1C2E-5B7D-4E9A-B1C6-0D2E4F6A8B9C"),
                           Answer("Lab", "10.77.0.12", kLabUuid), Answer("Plain", "10.77.0.13"),
                           Answer(kOffice, "fe80::1%e0", kOfficeUuid)};
    }

    ConnectionCatalog Catalog()
    {
        Settings settings;
        settings.ports = DefaultPortMap();
        settings.networkPrinters = {{"Shipping desk", "tcp:10.77.0.11:9100", kOfficeUuid}};
        SystemDevices system;
        // Captures the fixture, not a copy of the browser, so a change to its answers or status
        // shows in the next look, and the catalog must not browse after the fixture is gone.
        system.browsePrinters = [this](std::chrono::milliseconds time, const std::function<bool()>& keepGoing,
                                       const std::function<bool(const std::vector<AnnouncedPrinter>&)>& enough) {
            return BrowseAnnouncedPrinters(browser, time, keepGoing, enough);
        };
        return ConnectionCatalog(settings, system);
    }

    // The run's browse, waiting for the pin as a send's resolution makes it.
    std::unique_ptr<PrinterBrowse> BrowseFor(const PrinterPin& pin)
    {
        auto browse = std::make_unique<PrinterBrowse>(Catalog().System().browsePrinters, std::chrono::seconds(1));
        // The wish is registered before any look starts, which lets a look end as soon as the
        // wanted printer has answered. A UUID takes precedence over an instance name.
        if (!pin.uuid.empty())
            browse->WantUuid(pin.uuid);
        else
            browse->WantInstance(pin.instance);
        return browse;
    }

    FakeServiceBrowser browser;
};

TEST_F(AnnouncedPrinters, ResolvesADnssdNameExactlyAsAnnounced)
{
    const ConnectionCatalog catalog = Catalog();
    const ResolvedConnection office = catalog.Resolve("dnssd:" + kOffice);
    ASSERT_TRUE(office.ok()) << office.error;
    EXPECT_EQ(office.connection->label, kOffice);
    EXPECT_EQ(office.connection->Name(), "dnssd:" + kOffice);
    EXPECT_EQ(office.connection->target, "tcp:10.77.0.11:9100");
    EXPECT_EQ(office.connection->type, ConnectionType::Network);
    // Announced in capitals, but expected in small letters.
    EXPECT_EQ(office.connection->uuid, kOfficeUuid);  // what it announced pins every send to it

    struct Case {
        std::string port;
        ResolvedConnection::Trouble trouble;
        std::string said;
    };
    // No unescaping and no case folding: the first name spells the space as \032 and the two bytes
    // of the u-umlaut as \195\188 (C3 BC in hex), and still counts as not announced. The second
    // differs only in case, and its error names a printer that was seen. An empty name is a usage
    // error instead.
    const std::vector<Case> cases{
        {"dnssd:Office\\0322.OG \\\\ M\\195\\188ller", ResolvedConnection::Trouble::NotAnnounced, "browsed"},
        {"dnssd:office 2.og \\ m\xC3\xBCller", ResolvedConnection::Trouble::NotAnnounced, "\"Lab\""},
        {"dnssd:", ResolvedConnection::Trouble::Usage, "instance name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        const ResolvedConnection resolved = catalog.Resolve(c.port);
        EXPECT_FALSE(resolved.ok());
        EXPECT_EQ(resolved.trouble, c.trouble);
        EXPECT_NE(resolved.error.find(c.said), std::string::npos) << resolved.error;
    }
}

TEST_F(AnnouncedPrinters, WithoutTheBrowseServiceADnssdNameSaysWhy)
{
    browser.status = {BrowseStatus::Kind::NoService, "avahi-daemon is not running: network printers cannot be found "
                                                     "by name; start it, or name them in [network]"};
    const ResolvedConnection resolved = Catalog().Resolve("dnssd:Lab");
    EXPECT_FALSE(resolved.ok());
    EXPECT_EQ(resolved.trouble, ResolvedConnection::Trouble::NotBrowsable);
    // The browser's own explanation is passed on unchanged after the name asked for.
    EXPECT_EQ(resolved.error, "dnssd:Lab: " + browser.status.text);
}

TEST_F(AnnouncedPrinters, OnlyADnssdNameBrowses)
{
    const ConnectionCatalog catalog = Catalog();
    // Results are ignored, as only the number of looks counts. "Shipping desk" is pinned by UUID,
    // yet resolving it does not browse; its pin is not looked up at this point.
    for (const std::string port : {"COM1", "LPT1", "tcp:10.77.0.12", "Shipping desk", "/dev/ttyS3", "file:out.bin"})
        catalog.Resolve(port);
    catalog.List();
    EXPECT_TRUE(browser.browsed.empty());
    catalog.Resolve("dnssd:Lab");
    EXPECT_EQ(browser.browsed.size(), 1u);
}

TEST_F(AnnouncedPrinters, AJobsPrintersShareOneBrowseThatEndsOnceAllAnswered)
{
    ConnectionCatalog catalog = Catalog();
    // Both names are registered before the first resolve, so the one look waits for both. The
    // office answers first and Lab second, so it ends there and Plain is never handed over.
    catalog.Browse().WantInstance("Lab");
    catalog.Browse().WantInstance(kOffice);
    EXPECT_TRUE(catalog.Resolve("dnssd:Lab").ok());
    EXPECT_TRUE(catalog.Resolve("dnssd:" + kOffice).ok());
    EXPECT_EQ(browser.browsed.size(), 1u);
    EXPECT_EQ(browser.answersHanded, 2);  // ended at the second answer: both had an address

    // A name the early-ended look did not wait for gets a look of its own.
    EXPECT_TRUE(catalog.Resolve("dnssd:Plain").ok());
    EXPECT_EQ(browser.browsed.size(), 2u);
    // A look that took its whole time has said what is absent.
    EXPECT_FALSE(catalog.Resolve("dnssd:Gone").ok());
    EXPECT_EQ(browser.browsed.size(), 3u);
    EXPECT_FALSE(catalog.Resolve("dnssd:Gone either").ok());
    EXPECT_EQ(browser.browsed.size(), 3u);
}

TEST_F(AnnouncedPrinters, APinnedPrinterIsAcceptedOnlyAtAnAddressItsAnnouncementGives)
{
    struct Case {
        PrinterPin pin;
        std::string address;
        std::string refusal;  // a part of it; empty: accepted
        std::size_t browses;  // a second one only when the first did not vouch for the address
    };
    // An address the first look does not confirm costs a second look before it is refused, even
    // for a UUID nobody announces. An empty address is refused without browsing at all.
    const std::vector<Case> cases{
        {{kOfficeUuid, {}}, "10.77.0.11", "", 1},
        // The connect reports no scope; the look that ended at the IPv4
        // answer is looked at afresh for the other.
        {{kOfficeUuid, {}}, "fe80::1", "", 2},
        {{{}, "Plain"}, "10.77.0.13", "", 1},
        {{kOfficeUuid, {}}, "10.77.0.12",
         "Shipping desk reached 10.77.0.12, but the printer with UUID " + kOfficeUuid +
             " announces 10.77.0.11, fe80::1%e0, and \"Lab\" (UUID " + kLabUuid + ") announces 10.77.0.12",
         2},
        {{"99999999-2222-4333-8444-555555555555", {}}, "10.77.0.13", "where \"Plain\" announces 10.77.0.13", 2},
        {{"99999999-2222-4333-8444-555555555555", {}}, "10.77.0.99",
         "announces no printer with UUID 99999999-2222-4333-8444-555555555555", 2},
        {{{}, "Plain"}, "10.77.0.14", "announced as \"Plain\" announces 10.77.0.13", 2},
        {{kOfficeUuid, {}}, "", "only a network printer", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " " + c.pin.uuid + c.pin.instance);
        // The browser is shared by the cases, so its record is emptied to count each case alone;
        // the browse itself is new each time and carries no answers over.
        browser.browsed.clear();
        const auto browse = BrowseFor(c.pin);
        const std::string refusal = CheckPinnedAddress(*browse, c.pin, "Shipping desk", c.address);
        // Acceptance needs a test of its own, because searching for an empty string succeeds in
        // any text and would let a refusal pass.
        if (c.refusal.empty())
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        EXPECT_EQ(browser.browsed.size(), c.browses);
    }
}

TEST_F(AnnouncedPrinters, APrinterFoundAtItsNewAddressIsKnownThereForLaterSteps)
{
    const PrinterPin pin{kLabUuid, {}};
    const auto browse = BrowseFor(pin);
    EXPECT_EQ(CheckPinnedAddress(*browse, pin, "Lab", "10.77.0.12"), "");
    browser.answers = {Answer("Lab", "10.77.0.42", kLabUuid)};  // a new lease, announced
    EXPECT_EQ(CheckPinnedAddress(*browse, pin, "Lab", "10.77.0.42"), "");
    EXPECT_EQ(CheckPinnedAddress(*browse, pin, "Lab", "10.77.0.42"), "");
    EXPECT_EQ(browser.browsed.size(), 2u);
}

TEST_F(AnnouncedPrinters, APinIsRefusedWhereNothingCanBrowse)
{
    browser.status = {BrowseStatus::Kind::NoService, "avahi-daemon is not running"};
    PrinterBrowse browse(Catalog().System().browsePrinters, std::chrono::seconds(1));
    const std::string refusal = CheckPinnedAddress(browse, {kLabUuid, {}}, "Lab", "10.77.0.12");
    EXPECT_NE(refusal.find("no printer can be found by DNS-SD here"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("avahi-daemon is not running"), std::string::npos) << refusal;
    // A look that could not run is not repeated, unlike one that ran and did not confirm the
    // address.
    EXPECT_EQ(browser.browsed.size(), 1u);
}

}  // namespace
}  // namespace quav
