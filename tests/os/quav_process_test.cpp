/*
 * Runs the quav program as a separate process against fake USB printers and serial ports, and
 * checks its exit code, its output and the bytes that reach a device. The device tree and the
 * configuration folder must be ready before a process starts, because it takes its environment
 * along at the spawn. Where bytes are compared, the expected ones come from a dry run of the same
 * command into a file. The reader at the device's far end is started before the sender, so it
 * drains the line while the program writes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixtures.h"
#include "json_lines.h"
#include "port/port_probe.h"
#include "testbed.h"

extern char** environ;

namespace quav::ostest {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison and not as an exception.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quav program running in the same fake device tree as the test (it
// inherits the preload and the tree's location), with its output in files.
class Quav {
public:
    // Starts the program and returns without waiting for it. The tag names the output files, so
    // two runs alive in one folder need different tags, or they would write over each other.
    Quav(const fs::path& folder, const std::string& tag, const std::vector<std::string>& args) :
        out_(folder / (tag + ".out")), err_(folder / (tag + ".err"))
    {
        std::vector<std::string> argv{QUAV_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        // posix_spawn wants an array of char pointers closed by a null one. The pointers lead into
        // the strings of argv, so argv must not change once they are taken.
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so a read from it ends at once instead of waiting on the test's
        // terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The program is taken by its path, with no search through PATH. If the spawn fails, Wait
        // returns -1, which matches neither of the exit codes 0 and 1 the tests expect.
        if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Quav()
    {
        // A failed ASSERT leaves the test early with the program perhaps still running, so it is
        // killed and reaped here. The check on pid_ matters: kill with -1 would signal every
        // process the user may signal.
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    // Blocks until the program ends and returns its exit code, or 128 plus the signal number if a
    // signal ended it: SIGKILL is 9, which gives 137. The result is kept, since a child can be
    // reaped only once and the tests and the destructor may both ask.
    int Wait()
    {
        if (pid_ <= 0)
            return -1;
        if (!waited_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            waited_ = true;
        }
        return exitCode_;
    }
    // Reads the file as it stands at the call, so the text is complete only after Wait.
    std::string Out() const { return ReadFile(out_); }
    std::string Err() const { return ReadFile(err_); }

private:
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    bool waited_ = false;
    int exitCode_ = -1;
};

class QuavProcessTest : public ::testing::Test {
protected:
    QuavProcessTest()
    {
        // The process id keeps test programs running side by side out of each other's folders.
        folder = fs::path(::testing::TempDir()) / ("quav-os-" + std::to_string(::getpid()));
        fs::create_directories(folder / "config");
        // Default settings: vendor 1A2B, COM1 on /dev/ttyS0.
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        bed.AddFromFile(QUAV_OS_FIXTURES "/usb_printers.umockdev");
        bed.AddFromString(kSerialPortTtyS0);
    }
    ~QuavProcessTest() override { fs::remove_all(folder); }

    // What `init` puts on the wire, from a dry run into a file.
    std::vector<std::uint8_t> InitBytes()
    {
        // The program must have ended before the file is read, hence the Wait first.
        Quav dry(folder, "dry", {"--port", "file:" + (folder / "init.bin").string(), "-q", "init"});
        EXPECT_EQ(dry.Wait(), 0) << dry.Err();
        const std::string bytes = ReadFile(folder / "init.bin");
        return {bytes.begin(), bytes.end()};
    }

    fs::path folder;
    // A fixture member, so it outlives the processes and readers a test creates as locals on top
    // of it.
    Testbed bed;
};

TEST_F(QuavProcessTest, UsbConnectionSendsToThePrinterOfOursOnly)
{
    const std::vector<std::uint8_t> expected = InitBytes();
    ASSERT_FALSE(expected.empty());
    FarEndReader reader(bed.FarEnd("/dev/usb/lp3"));
    Quav quav(folder, "usb", {"--port", "USB", "-q", "init"});
    ASSERT_EQ(quav.Wait(), 0) << quav.Err();
    EXPECT_EQ(reader.Finish(expected.size()), expected);
    // The bytes reaching lp3 do not show that the other printers were left alone, so each of them
    // is checked for waiting bytes.
    for (const char* decoy : {"/dev/usb/lp0", "/dev/usb/lp1", "/dev/usb/lp2", "/dev/usb/lp4"})
        EXPECT_EQ(BytesWaiting(bed.FarEnd(decoy)), 0u) << decoy;

    Quav ports(folder, "ports", {"--json", "ports"});
    ASSERT_EQ(ports.Wait(), 0) << ports.Err();
    const auto listing = testing::JsonLines(ports.Out());
    ASSERT_FALSE(listing.empty());
    // The last JSON line carries the result of the whole run; the rows before it are the listing.
    EXPECT_EQ(listing.back()["result"], "ok");
    // Counted because the checks inside the loop would pass unrun if no row matched.
    int usbConnections = 0;
    int chosen = 0;
    for (const auto& row : listing) {
        // value() gives a row without a kind an empty string, so rows of other shapes drop out
        // before their missing keys are read.
        if (row.value("kind", "") == "connection" && row["name"] == "USB") {
            ++usbConnections;
            EXPECT_EQ(row["node"], "/dev/usb/lp3");
            EXPECT_EQ(row["state"], "ok");
        }
        if (row.value("kind", "") == "usb_printer" && row["chosen"] == true) {
            ++chosen;
            EXPECT_EQ(row["node"], "/dev/usb/lp3");
            EXPECT_EQ(row["vendor"], "1a2b");
            EXPECT_EQ(row["description"], "   quav LP-200");
            EXPECT_EQ(row["qualifies"], true);
        }
    }
    EXPECT_EQ(usbConnections, 1) << ports.Out();
    EXPECT_EQ(chosen, 1) << ports.Out();
}

// usb_vendor_id as lsusb prints it or as the registry writes it: the same
// printer is marked, with the same verdicts, in text and in JSON.
TEST_F(QuavProcessTest, VendorIdInEitherCaseMarksTheSamePrinter)
{
    for (const char* written : {"1a2b", "1A2B"}) {
        SCOPED_TRACE(written);
        const fs::path config = folder / "c.toml";
        // The stream is a temporary, closed at the end of this statement, so the settings are on
        // disk before the program starts. The second round overwrites the file.
        std::ofstream(config) << "usb_vendor_id = \"" << written << "\"\n";
        Quav json(folder, "json", {"--config", config.string(), "--port", "USB", "--json", "ports"});
        ASSERT_EQ(json.Wait(), 0) << json.Err();
        // The chosen printer's node gets " *" appended, so one comparison covers the order of the
        // rows, the mark and the verdicts.
        std::vector<std::pair<std::string, std::string>> verdicts;
        for (const auto& row : testing::JsonLines(json.Out()))
            if (row.value("kind", "") == "usb_printer")
                verdicts.emplace_back(row["node"].get<std::string>() + (row["chosen"] == true ? " *" : ""),
                                      row["verdict_code"].get<std::string>());
        const std::vector<std::pair<std::string, std::string>> expected{{"/dev/usb/lp0", "vendor-mismatch"},
                                                                        {"/dev/usb/lp1", "product-mismatch"},
                                                                        {"/dev/usb/lp2", "description-mismatch"},
                                                                        {"/dev/usb/lp3 *", "taken"},
                                                                        {"/dev/usb/lp4", "not-first"}};
        EXPECT_EQ(verdicts, expected) << json.Out();

        Quav text(folder, "text", {"--config", config.string(), "--port", "USB", "ports"});
        ASSERT_EQ(text.Wait(), 0) << text.Err();
        EXPECT_NE(text.Out().find("* /dev/usb/lp3  1a2b:0001  \"   quav LP-200\"  taken"), std::string::npos)
            << text.Out();
        // The spelling in the settings does not show: the wanted vendor is printed in upper case
        // and the printer's own id in lower case in both rounds.
        EXPECT_NE(text.Out().find("USB takes vendor 1A2B"), std::string::npos) << text.Out();
    }
}

TEST_F(QuavProcessTest, SecondQuavOnTheSameSerialPortIsRefusedAsBusy)
{
    const std::vector<std::uint8_t> expected = InitBytes();
    FakeLine line(bed, "/dev/ttyS0");
    line.clearToSend = false;  // keeps the first sender waiting with the port open
    FarEndReader reader(bed.FarEnd("/dev/ttyS0"));

    Quav first(folder, "first", {"--port", "COM1", "-q", "init"});
    // Until the first one holds the port; no assertion rests on how long.
    for (int i = 0; i < 2000 && ProbeSystemPort("/dev/ttyS0").state != PortState::Busy; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop gives up after 2000 sleeps of 10 ms, at least 20 seconds. Going on without a held
    // port would make the second run's outcome meaningless.
    ASSERT_EQ(ProbeSystemPort("/dev/ttyS0").state, PortState::Busy);

    Quav second(folder, "second", {"--port", "COM1", "-q", "init"});
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Err().find("/dev/ttyS0 is busy: another program is sending to it"), std::string::npos)
        << second.Err();

    // Released only after the second run has been refused. Any earlier, the first could finish and
    // free the port, and the second would get in.
    line.clearToSend = true;
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(reader.Finish(expected.size()), expected);
    EXPECT_EQ(line.writesWhileClearToSendOff, 0);
}

TEST_F(QuavProcessTest, AClearToSendTimeOutIsItsOwnOutcomeNamingTheDevice)
{
    FakeLine line(bed, "/dev/ttyS0");
    // Never turned on again in this test, so the time-out is the only way the wait can end. It
    // runs on the program's own clock, unlike the tests that pass in a stepping one.
    line.clearToSend = false;
    Quav quav(folder, "held", {"--json", "--cts-timeout", "0.5", "--port", "COM1", "init"});
    EXPECT_EQ(quav.Wait(), 1);
    const std::string out = quav.Out();
    EXPECT_NE(out.find("COM1 (/dev/ttyS0) held clear-to-send off for 0.5 s (--cts-timeout)"), std::string::npos) << out;
    const auto lines = testing::JsonLines(out);
    ASSERT_FALSE(lines.empty()) << out;
    EXPECT_EQ(lines.back()["outcome"], "cts-timeout") << out;
    EXPECT_EQ(lines.back()["reason"], "cts-timeout") << out;
    EXPECT_EQ(line.writesWhileClearToSendOff, 0);
}

// A USB serial adapter among terminals that are no ports: listed by its
// stable path, and taken by name as a serial port.
TEST(QuavSerialDiscovery, ListsAUsbAdapterByItsStablePathAndSendsThroughIt)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("quav-serial-" + std::to_string(::getpid()));
    fs::create_directories(folder / "config");
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    // A tree of its own and not the fixture's, which would add the USB printers and their nodes as
    // well.
    Testbed bed;
    bed.AddFromString(kSerialPortsAndDecoys);

    Quav ports(folder, "ports", {"ports"});
    ASSERT_EQ(ports.Wait(), 0) << ports.Err();
    // Only the part from this heading on is searched. Without the heading, find gives npos and
    // substr throws, which fails the test.
    const std::string listing = ports.Out().substr(ports.Out().find("Serial ports found"));
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    EXPECT_NE(listing.find("ttyUSB0  " + byId + "  usb 0403:6001 \"FT232R USB UART\" serial A50285BI"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("ttyS0    /dev/ttyS0"), std::string::npos) << listing;
    // The space in "tty1 " keeps it from matching a longer name such as tty10.
    for (const char* decoy : {"ttyS1", "tty1 ", "ptmx"})
        EXPECT_EQ(listing.find(decoy), std::string::npos) << decoy << " in\n" << listing;

    // --port takes a found port by its own name also where a designed item
    // (COM1 on /dev/ttyS0) reaches it, so the names for completion hold it.
    Quav names(folder, "names", {"ports", "--names"});
    ASSERT_EQ(names.Wait(), 0) << names.Err();
    std::istringstream lines(names.Out());
    std::vector<std::string> named;
    for (std::string line; std::getline(lines, line);)
        named.push_back(line);
    // Exact, and an ASSERT, because the lines below index up to 11.
    ASSERT_EQ(named.size(), 12u) << names.Out();
    EXPECT_EQ(named[2], "COM1");
    // The two found ports come after ten other names. Only those two are sorted, so the test does
    // not depend on the order in which they were found.
    std::sort(named.begin() + 10, named.end());
    EXPECT_EQ(named[10], "ttyS0") << names.Out();
    EXPECT_EQ(named[11], "ttyUSB0") << names.Out();

    Quav dry(folder, "dry", {"--port", "file:" + (folder / "init.bin").string(), "-q", "init"});
    ASSERT_EQ(dry.Wait(), 0) << dry.Err();
    const std::string bytes = ReadFile(folder / "init.bin");
    // Listens on the adapter's plain node, while the listing shows its stable path; the name
    // ttyUSB0 given to --port has to lead here.
    FarEndReader reader(bed.FarEnd("/dev/ttyUSB0"));
    Quav send(folder, "send", {"--port", "ttyUSB0", "-q", "init"});
    ASSERT_EQ(send.Wait(), 0) << send.Err();
    EXPECT_EQ(reader.Finish(bytes.size()), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    fs::remove_all(folder);
}

// The first use of USB with the settings as they ship: the failure says the
// vendor id is a placeholder, where to set it, and why each printer present
// was not taken, one without a printer node included; an id for one run,
// from the environment or the command line, finds the printer.
TEST(QuavFirstUsbUse, ThePlaceholderAndEachPrinterPresentAreExplained)
{
    const fs::path folder = fs::path(::testing::TempDir()) / ("quav-first-usb-" + std::to_string(::getpid()));
    fs::create_directories(folder / "config");
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::unsetenv("QUAV_USB_VENDOR_ID");
    // The test does not write this file; it is the path the message must name for the user to set
    // the id in.
    const std::string settingsFile = (folder / "config" / "quav-download-tool" / "settings.toml").string();
    Testbed bed;
    bed.AddFromString(kOtherMakersUsbPrinters);

    Quav failed(folder, "failed", {"--port", "USB", "init"});
    EXPECT_EQ(failed.Wait(), 1);
    const std::string err = failed.Err();
    // Each piece is looked for on its own, so the test fixes the wording but not the order of the
    // lines.
    for (const std::string& says :
         {std::string("Open port failed"), "placeholder \"1A2B\": set usb_vendor_id in " + settingsFile,
          std::string("--usb-vendor XXXX or QUAV_USB_VENDOR_ID=XXXX"),
          std::string("/dev/usb/lp0  04b8:0001 \"QUAV 9\": vendor-mismatch: another maker's printer (vendor 04b8, "
                      "not 1A2B)"),
          std::string("(no printer node)  04b8:0202 \"Label Printer X\": no-lp-node: present, but the system gave it "
                      "no printer node: the usblp driver is not bound to it")})
        EXPECT_NE(err.find(says), std::string::npos) << says << " not in\n" << err;

    // Listing succeeds with the same settings that made the send fail, and carries the same hint
    // about the placeholder.
    Quav ports(folder, "ports", {"ports"});
    ASSERT_EQ(ports.Wait(), 0) << ports.Err();
    EXPECT_NE(ports.Out().find("placeholder \"1A2B\": set usb_vendor_id in " + settingsFile), std::string::npos)
        << ports.Out();
    EXPECT_NE(ports.Out().find("  no-lp-node       present, but the system gave it no printer node"), std::string::npos)
        << ports.Out();

    Quav dry(folder, "dry", {"--port", "file:" + (folder / "init.bin").string(), "-q", "init"});
    ASSERT_EQ(dry.Wait(), 0) << dry.Err();
    const std::string bytes = ReadFile(folder / "init.bin");
    const std::vector<std::uint8_t> expected(bytes.begin(), bytes.end());
    {
        // The block ends this reader before the next one starts on the same far end; two at once
        // would each take part of the bytes.
        FarEndReader reader(bed.FarEnd("/dev/usb/lp0"));
        Quav byOption(folder, "option", {"--usb-vendor", "04b8", "--port", "USB", "-q", "init"});
        ASSERT_EQ(byOption.Wait(), 0) << byOption.Err();
        EXPECT_EQ(reader.Finish(expected.size()), expected);
    }
    {
        FarEndReader reader(bed.FarEnd("/dev/usb/lp0"));
        ::setenv("QUAV_USB_VENDOR_ID", "04B8", 1);
        // The constructor has already spawned the program with its copy of the environment, so the
        // variable can be removed right after without touching this run. The value is upper case,
        // while the printer reports 04b8.
        Quav byEnvironment(folder, "environment", {"--port", "USB", "-q", "init"});
        ::unsetenv("QUAV_USB_VENDOR_ID");
        ASSERT_EQ(byEnvironment.Wait(), 0) << byEnvironment.Err();
        EXPECT_EQ(reader.Finish(expected.size()), expected);
    }
    // Three digits are refused, not padded to 04b8, though that id would have found the printer.
    Quav badId(folder, "bad", {"--usb-vendor", "4b8", "--port", "USB", "init"});
    EXPECT_EQ(badId.Wait(), 1);
    EXPECT_NE(badId.Err().find("--usb-vendor \"4b8\": a USB vendor id is four hexadecimal digits"), std::string::npos)
        << badId.Err();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quav::ostest
