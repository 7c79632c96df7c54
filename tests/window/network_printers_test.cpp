#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "fake_service_browser.h"
#include "posted_work.h"
#include "window/window_actions.h"

namespace quav::window {
namespace {

struct QuietDialogs : Dialogs {
    std::optional<std::filesystem::path> ChooseFile(const FileRequest&) override { return std::nullopt; }
    void Message(const std::string&, const std::string&) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

struct QuietShell : MainWindowShell {
    void CloseLater() override {}
    void ReturnKeyboard() override {}
};

// A browse that answers as scripted once the test lets it end, or ends
// early when the window tells it to stop.
class GatedBrowse {
public:
    std::vector<ServiceAnswer> answers;
    BrowseStatus status;

    BrowseResult Browse(std::chrono::milliseconds time, const std::function<bool()>& keepGoing)
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!released_) {
                if (!keepGoing()) {
                    stopped_ = true;
                    break;
                }
                changed_.wait_for(lock, std::chrono::milliseconds(10));
            }
        }
        quav::testing::FakeServiceBrowser browser;
        browser.answers = answers;
        browser.status = status;
        return BrowseAnnouncedPrinters(browser, time, keepGoing);
    }
    void Release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    bool Stopped()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stopped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool stopped_ = false;
};

ServiceAnswer Answer(const std::string& instance, const std::string& address)
{
    return {instance, "printer.local", address, 9100, {{"ty", "Label printer"}}};
}

std::vector<std::string> Plus(std::vector<std::string> items, const std::vector<std::string>& more)
{
    items.insert(items.end(), more.begin(), more.end());
    return items;
}

Settings TestSettings()
{
    Settings s;
    s.ports = DefaultPortMap();
    s.networkPrinters = {{"Shipping desk", "tcp:10.0.0.9:9100"}};
    return s;
}

// The window over a catalog whose browse the test holds open: the designed
// items, one [network] printer, then whatever the browse finds.
struct BrowsingWindow {
    Settings settings = TestSettings();
    GatedBrowse browse;
    MainWindowModel model{settings.codeWords};
    QuietDialogs dialogs;
    testing::PostedWork events;
    QuietShell shell;
    std::optional<WindowActions> actions{std::in_place, settings, model, dialogs, events, shell};
    std::vector<std::string> designed;

    BrowsingWindow()
    {
        SystemDevices system;
        system.browsePrinters = [this](std::chrono::milliseconds time, const std::function<bool()>& keepGoing,
                                       const auto&) { return browse.Browse(time, keepGoing); };
        actions->Connections().Use(ConnectionCatalog(settings, system));
        designed = model.ConnectionItems();
        // One instance seen over IPv6 first, then IPv4: one printer.
        browse.answers = {Answer("Office 2.OG \\ M\xC3\xBCller", "fe80::1%e0"), Answer("Lab", "10.77.0.12"),
                          Answer("Office 2.OG \\ M\xC3\xBCller", "10.77.0.11")};
    }
    void Choose(const std::string& item)
    {
        const auto& items = model.ConnectionItems();
        const auto at = std::find(items.begin(), items.end(), item);
        ASSERT_NE(at, items.end()) << item;
        model.SetPortChoice({static_cast<int>(at - items.begin()), item});
    }
    void BrowseToItsEnd()
    {
        browse.Release();
        ASSERT_TRUE(events.RunPostedWhenItComes());
        EXPECT_FALSE(actions->Browsing());
    }
};

struct NetworkPrintersTest : ::testing::Test, BrowsingWindow {};

// The found printers come after everything listed; each listed item keeps
// its place, so the choice keeps its connection and its port index.
TEST(NetworkPrinters, AreListedAtTheEndAndTheChoiceKeepsItsConnection)
{
    struct Case {
        std::string item;
        int portIndex;
    };
    for (const Case& c : {Case{"USB", 300}, Case{"COM3 115200", 3}, Case{"Shipping desk", 10}}) {
        SCOPED_TRACE(c.item);
        BrowsingWindow w;
        w.Choose(c.item);
        const std::string name = w.model.ChosenConnection()->Name();

        w.actions->BrowseNetworkPrinters();
        EXPECT_EQ(w.model.BrowseNote(), kLookingForPrinters);
        EXPECT_EQ(w.model.ConnectionItems(), w.designed);
        w.BrowseToItsEnd();

        EXPECT_EQ(w.model.ConnectionItems(), Plus(w.designed, {"Office 2.OG \\ M\xC3\xBCller", "Lab"}));
        EXPECT_EQ(w.model.PortIndex(), c.portIndex);
        ASSERT_NE(w.model.ChosenConnection(), nullptr);
        EXPECT_EQ(w.model.ChosenConnection()->Name(), name);
        EXPECT_EQ(w.model.BrowseNote(), "");
    }
}

// A found printer opens by its dnssd: name what its IPv4 address reaches,
// and its port index is its place in the list.
TEST_F(NetworkPrintersTest, AFoundPrinterIsChosenByItsNameAndReachesItsAddress)
{
    actions->BrowseNetworkPrinters();
    BrowseToItsEnd();
    Choose("Office 2.OG \\ M\xC3\xBCller");
    EXPECT_EQ(model.ChosenPort().name, "dnssd:Office 2.OG \\ M\xC3\xBCller");
    EXPECT_EQ(model.ChosenPort().type, ConnectionType::Network);
    EXPECT_EQ(actions->Connections().Catalog().DeviceMap().at("dnssd:Office 2.OG \\ M\xC3\xBCller"),
              "tcp:10.77.0.11:9100");
    EXPECT_EQ(model.PortIndex(), static_cast<int>(designed.size()));
}

// Nothing on this system answers browses: the list stays as it was and
// the note says why in one short line.
TEST_F(NetworkPrintersTest, AMissingServiceIsNotedInOneShortLine)
{
    struct Case {
        BrowseStatus status;
        std::string note;
    };
    const Case cases[] = {
        {{BrowseStatus::Kind::NoService,
          "avahi-daemon is not running: network printers cannot be found by name; start it, or name them in "
          "[network]"},
         "No network printers: avahi-daemon is not running"},
        {{BrowseStatus::Kind::NoService, "not available on this system"},
         "No network printers: not available on this system"},
        {{BrowseStatus::Kind::Failed, ""}, "No network printers: the browse failed"},
        {{BrowseStatus::Kind::Browsed, ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.text);
        model.BrowseBegins();
        model.BrowseEnded(c.status);
        EXPECT_EQ(model.BrowseNote(), c.note);
    }

    browse.status = cases[0].status;
    Choose("COM3 115200");
    actions->BrowseNetworkPrinters();
    BrowseToItsEnd();
    EXPECT_EQ(model.BrowseNote(), cases[0].note);
    EXPECT_EQ(model.ConnectionItems(), designed);
    EXPECT_EQ(model.PortIndex(), 3);
}

// One browse at a time: a second start while one runs is no second thread.
TEST_F(NetworkPrintersTest, ASecondBrowseWaitsForTheFirstToEnd)
{
    actions->BrowseNetworkPrinters();
    actions->BrowseNetworkPrinters();
    BrowseToItsEnd();
    EXPECT_EQ(events.RunPosted(), 0);
    EXPECT_EQ(model.ConnectionItems().size(), designed.size() + 2);
}

// Closing the window while the browse runs stops it at once, and what it
// posted, if anything, is never handed to the window that went.
TEST_F(NetworkPrintersTest, ClosingTheWindowMidBrowseStopsItWithoutHandingItOver)
{
    actions->BrowseNetworkPrinters();
    ASSERT_TRUE(actions->Browsing());
    actions.reset();  // joins the browse's thread: returns only once it has ended
    EXPECT_TRUE(browse.Stopped());
    events.RunPosted();
    EXPECT_EQ(model.ConnectionItems(), designed);
    EXPECT_EQ(model.BrowseNote(), kLookingForPrinters);  // the window that drew it is gone
}

// The list growing or changing in front of the choice: it follows its
// connection by name, not its old place.
TEST(ConnectionChoice, FollowsItsConnectionByNameWhenTheListChanges)
{
    MainWindowModel model{CodeWords{}};
    const Connection usb{"USB", "", ConnectionType::Usb, LineRules::None, "USB"};
    const Connection lpt{"LPT1", "/dev/lp0", ConnectionType::Parallel, LineRules::None, "LPT1"};
    const Connection found{"Lab", "tcp:10.77.0.12:9100", ConnectionType::Network, LineRules::None, "dnssd:Lab"};
    const Connection sameLabel{"Lab", "tcp:10.0.0.5:9100", ConnectionType::Network, LineRules::None, "Lab"};
    model.SetConnections({usb, lpt, found});
    model.SetPortChoice({2, "Lab"});

    model.SetConnections({usb, sameLabel, lpt, found});
    EXPECT_EQ(model.PortChoice().item, 3);
    EXPECT_EQ(model.ChosenConnection()->Name(), "dnssd:Lab");

    // A text typed that names no item stays as typed.
    model.SetPortChoice({0, "COM"});
    model.SetConnections({usb, lpt});
    EXPECT_EQ(model.PortChoice().text, "COM");
    EXPECT_EQ(model.ChosenConnection(), nullptr);
}

}  // namespace
}  // namespace quav::window
