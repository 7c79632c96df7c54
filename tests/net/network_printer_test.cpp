#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "child_process.h"
#include "commands/printer_commands.h"
#include "download/actions.h"
#include "fake_device.h"
#include "json_lines.h"
#include "loopback.h"
#include "port/tcp_device.h"
#include "temp_dir.h"

namespace quav {
namespace {

using testing::Child;
using testing::RunToEnd;

// The test printer listening on a free loopback port; `address` is what
// quav is given to reach it.
class ListeningPrinter {
public:
    ListeningPrinter(const std::string& host, std::vector<std::string> options) : child_(Command(host, options))
    {
        const auto ready = WaitFor("printer ready on ");
        if (ready)
            address_ = "tcp:" + ready->substr(ready->find(" on ") + 4);
    }

    const std::string& address() const { return address_; }

    // The first line on stderr that holds `text`; nothing when it never comes.
    std::optional<std::string> WaitFor(const std::string& text)
    {
        // Lines passed over here are consumed, so a later call finds only what comes after them.
        // Wait for messages in the order the simulator prints them.
        while (auto line = child_.ErrLine()) {
            if (line->find(text) != std::string::npos)
                return line;
        }
        return std::nullopt;
    }

    testing::Finished Wait() { return child_.Wait(); }
    // Sends the signal without waiting for the process to end; call Wait afterwards.
    void Stop() { child_.Signal(SIGTERM); }

private:
    static std::vector<std::string> Command(const std::string& host, std::vector<std::string> options)
    {
        // Port 0 leaves the choice to the system, which is why the address has to be read from the
        // ready line. An IPv6 host must come in brackets: "[::1]" becomes "[::1]:0".
        options.insert(options.begin(), {QUAV_PRINTER_SIM, "--listen", host + ":0"});
        return options;
    }

    Child child_;
    std::string address_;
};

// Every stream the tool sends, as the command line's arguments.
struct Stream {
    const char* name;
    std::vector<std::string> args;
};

// Shares one font folder between the tests of the suite, while each test gets its own scratch
// folder and settings file.
class NetworkPrinterTest : public ::testing::Test {
protected:
    // Sets up a fontconfig world holding a single font and its own cache, so the font stream does
    // not depend on what else is installed. The variable is set in this process for the child
    // processes to inherit.
    static void SetUpTestSuite()
    {
        folder_ = new testing::TempDir;
        const auto fonts = folder_->path() / "fonts";
        std::filesystem::create_directories(fonts);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", fonts / "DejaVuSans.ttf");
        folder_->Write("fonts.conf", "<fontconfig><dir>" + fonts.string() + "</dir><cachedir>" +
                                         (folder_->path() / "cache").string() + "</cachedir></fontconfig>");
        setenv("FONTCONFIG_FILE", (folder_->path() / "fonts.conf").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // Each test starts from an empty settings file, whose path Quav passes as --config. A test
    // that needs settings writes them before it runs the tool.
    void SetUp() override { WriteSettings(""); }

    void WriteSettings(const std::string& text) { settings_ = scratch_.Write("settings.toml", text); }

    // Makes a file whose content depends on the size alone, so repeated calls give equal bytes.
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256
    // is 1, so a lost or shifted block shows up in a comparison.
    std::string File(const std::string& name, std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 167 + i / 251) & 0xFF);
        return scratch_.Write(name, bytes);
    }

    std::vector<std::string> Quav(const std::string& port, std::vector<std::string> args) const
    {
        // The fixture's options go in front, so args may open with further options, such as
        // --net-timeout, before the command word.
        args.insert(args.begin(), {QUAV_CLI, "--config", settings_, "--port", port});
        return args;
    }

    testing::Finished RunQuav(const std::string& port, std::vector<std::string> args) const
    {
        return RunToEnd(Quav(port, std::move(args)));
    }

    // Writes the input files anew on each call, with the same bytes each time. The names also
    // become the names of the record files, so keep them distinct.
    std::vector<Stream> Streams()
    {
        return {
            {"firmware", {"firmware", File("fw.bin", 70000)}},
            {"dl-firmware", {"dl-firmware", File("dl.bin", 4099)}},
            {"binary", {"binary", File("raw.bin", 3000)}},
            {"font", {"font", "DejaVu Sans (TrueType)", "--letter", "E"}},
            {"init", {"init"}},
            {"change-mode", {"change-mode"}},
        };
    }

    // The bytes that may have reached the printer, as the stop message
    // counts them: "at most N bytes reached the printer".
    static long long BytesSentBeforeStop(const std::string& err)
    {
        // A missing message gives -1, which fails the lower-bound checks of the callers instead of
        // passing as zero bytes. "at most 100352 bytes reached the printer" gives 100352.
        std::smatch match;
        if (!std::regex_search(err, match, std::regex("at most (\\d+) bytes? reached the printer")))
            return -1;
        return std::stoll(match[1].str());
    }

    static testing::TempDir* folder_;
    testing::TempDir scratch_;
    std::string settings_;
};

testing::TempDir* NetworkPrinterTest::folder_ = nullptr;

// Over TCP the printer gets the very bytes the file port writes, in the same
// writes and pauses; its report is the one the file gives.
TEST_F(NetworkPrinterTest, EveryStreamArrivesAsTheFilePortWritesIt)
{
    // The brackets separate the colons of the IPv6 address from the one before the port.
    std::vector<std::string> hosts{"127.0.0.1"};
    if (testing::HasIpv6Loopback())
        hosts.push_back("[::1]");
    for (const std::string& host : hosts) {
        for (const Stream& stream : Streams()) {
            SCOPED_TRACE(host + " " + stream.name);
            const std::string out = (scratch_ / "out.bin").string();
            // The file run comes first and sets the reference for bytes, trace and report. The
            // lambda puts --trace in front of the command word and is called on the spot.
            const auto toFile = RunQuav("file:" + out, [&] {
                auto args = stream.args;
                args.insert(args.begin(), {"--trace", (scratch_ / "file.trace").string()});
                return args;
            }());
            ASSERT_EQ(toFile.exitCode, 0) << toFile.err;

            const std::string record = (scratch_ / stream.name).string() + ".rec";
            // The count matches the number of runs that connect, so the simulator ends by itself
            // and Wait can return.
            ListeningPrinter printer(host, {"--json", "--count", "1", "--record", record});
            ASSERT_FALSE(printer.address().empty());
            const auto live = RunQuav(printer.address(), [&] {
                auto args = stream.args;
                args.insert(args.begin(), {"--trace", (scratch_ / "tcp.trace").string()});
                return args;
            }());
            EXPECT_EQ(live.exitCode, 0) << live.err;
            const auto report = printer.Wait();
            EXPECT_EQ(report.exitCode, 0) << report.err;

            EXPECT_EQ(testing::ReadWholeFile(record), testing::ReadWholeFile(out));
            EXPECT_EQ(testing::ReadWholeFile(scratch_ / "tcp.trace"), testing::ReadWholeFile(scratch_ / "file.trace"));
            const auto fromFile = RunToEnd({QUAV_PRINTER_SIM, "--json", out});
            EXPECT_EQ(report.out, fromFile.out);
            // Two empty reports would also be equal, so the comparison above needs this check.
            EXPECT_NE(report.out, "");
        }
    }
}

TEST_F(NetworkPrinterTest, SettingsNameNetworkPrintersAndMapPortsToThem)
{
    ListeningPrinter printer("127.0.0.1", {"--count", "2"});
    // Drops the leading "tcp:". The settings below use both forms: the [ports] entry with the
    // prefix, the [network] entry as plain host and port.
    const std::string where = printer.address().substr(4);
    WriteSettings("[ports]\nLPT1 = \"tcp:" + where + "\"\n[network]\n\"Shipping desk\" = \"" + where + "\"\n");

    // The name is in capitals in the settings and in small letters here, so this run also shows
    // that case does not matter in the look-up.
    const auto byName = RunQuav("shipping desk", {"init"});
    EXPECT_EQ(byName.exitCode, 0) << byName.err;
    const auto byPort = RunQuav("LPT1", {"change-mode"});
    EXPECT_EQ(byPort.exitCode, 0) << byPort.err;
    const auto report = printer.Wait();
    EXPECT_EQ(report.exitCode, 0) << report.err;
    // One line for each connection, in the order of the two runs.
    EXPECT_EQ(report.out, "init ok\nchange-mode ok\n");
}

// A printer pinned by a UUID that no announcement here gives is refused once
// connected: the printer gets no byte, and no retry is offered.
TEST_F(NetworkPrinterTest, APinnedPrinterNotAnnouncedIsSentNothing)
{
    ListeningPrinter printer("127.0.0.1", {"--count", "1"});
    const std::string where = printer.address().substr(4);
    WriteSettings("[network]\n\"Shipping desk\" = { address = \"" + where +
                  "\", uuid = \"8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c\" }\n");
    const auto run = RunQuav("Shipping desk", {"--json", "--net-timeout", "1", "init"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    const auto lines = testing::JsonLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.err;
    EXPECT_EQ(lines.back()["reason"], "printer-mismatch") << run.out;
    EXPECT_EQ(lines.back()["retry"], false);
    EXPECT_EQ(lines.back()["wire_bytes"], 0);
    EXPECT_NE(lines.back()["detail"].get<std::string>().find("8a3f1c2e-5b7d-4e9a-b1c6-0d2e4f6a8b9c"), std::string::npos)
        << run.out;
    EXPECT_TRUE(printer.WaitFor("ended after 0 bytes"));
    printer.Stop();
    printer.Wait();
}

// A dnssd: name is looked for only on the network: one that nothing
// announces is not found, and says how long it was looked for.
TEST_F(NetworkPrinterTest, ADnssdNameNotAnnouncedIsNotFound)
{
    const auto run = RunQuav("dnssd:Nobody here", {"--json", "--net-timeout", "1", "init"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    const auto lines = testing::JsonLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.err;
    EXPECT_NE(lines.back()["detail"].get<std::string>().find("Nobody here"), std::string::npos) << run.out;
    EXPECT_TRUE(lines.back()["reason"] == "host-unknown" || lines.back()["reason"] == "open-failed") << run.out;
}

TEST_F(NetworkPrinterTest, ARefusedConnectionNamesTheAddress)
{
    // The port was bound a moment ago and released, so the system answers the connect with a
    // refusal rather than silence.
    const std::string address = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    const auto run = RunQuav(address, {"init"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Open port failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(address + ": the connection was refused"), std::string::npos) << run.err;
}

// A network printer from the settings is named as the list names it, with
// its address, and the refusal is said once.
TEST_F(NetworkPrinterTest, ARefusedNamedPrinterIsNamedAsListed)
{
    const std::string address = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    WriteSettings("[network]\n\"Shipping desk\" = \"" + address + "\"\n");
    const auto run = RunQuav("Shipping desk", {"init"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Shipping desk (" + address + "): the connection was refused;"), std::string::npos)
        << run.err;
    // This is the system's own wording for the same error; its presence would mean the refusal is
    // told twice.
    EXPECT_EQ(run.err.find("(Connection refused)"), std::string::npos) << run.err;
}

// Each way a network printer fails has a reason of its own, and says whether
// trying again later may help.
TEST_F(NetworkPrinterTest, NetworkFailuresSayWhyAndWhetherARetryMayHelp)
{
    struct Case {
        const char* name;
        std::string port;
        std::vector<std::string> args;
        const char* reason;
        bool retry;
        int exitCode;
        std::string says;
    };
    const std::string closed = "tcp:127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    ListeningPrinter resetting("127.0.0.1", {"--count", "1", "--reset-after", "1000"});
    ASSERT_FALSE(resetting.address().empty());
    std::vector<Case> cases{
        {"a closed port", closed, {"init"}, "connection-refused", true, 1, closed + ": the connection was refused"},
        {"a name that cannot resolve", "tcp:nonexistent.invalid:9100", {"init"}, "host-unknown", true, 1,
         "cannot find the host \"nonexistent.invalid\""},
        // However the reset comes through, it is told as the printer's doing.
        {"a printer that resets part of the way", resetting.address(), {"firmware", File("fw.bin", 300000)},
         "connection-lost", true, 1, resetting.address() + ": the printer "},
        {"an address that is none", "tcp:printer:0", {"init"}, "usage", false, 2, "tcp:printer:0"},
    };
    testing::FullListener silent;
    if (silent.ok()) {
        const std::string address = "tcp:127.0.0.1:" + std::to_string(silent.port());
        cases.push_back({"a listener that never answers", address, {"--net-timeout", "1", "init"}, "network-timeout",
                         true, 1, address + ": no answer within 1 s"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto args = c.args;
        args.insert(args.begin(), "--json");
        const auto run = RunQuav(c.port, args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        const auto lines = testing::JsonLines(run.out);
        ASSERT_FALSE(lines.empty()) << run.err;
        const auto& result = lines.back();
        EXPECT_EQ(result["reason"], c.reason) << run.out;
        EXPECT_EQ(result["retry"], c.retry) << run.out;
        EXPECT_NE(result["detail"].get<std::string>().find(c.says), std::string::npos) << run.out;
    }
    EXPECT_EQ(resetting.Wait().exitCode, 1);
}

TEST_F(NetworkPrinterTest, AListenerThatNeverAnswersTimesOut)
{
    testing::FullListener listener;
    // The test needs a connect that stays pending. Where the backlog cannot be filled there is
    // nothing to time out, so it is skipped rather than failed.
    if (!listener.ok())
        GTEST_SKIP() << "this system answers connections beyond the backlog";
    const std::string address = "tcp:127.0.0.1:" + std::to_string(listener.port());
    const auto run = RunToEnd(Quav(address, {"--net-timeout", "1", "change-mode"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Can't open port"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(address + ": no answer within 1 s"), std::string::npos) << run.err;
}

// A window asks between short waits whether to go on: it shows its events
// meanwhile, and Cancel ends the connect at once, not after the time-out.
TEST_F(NetworkPrinterTest, AConnectGivenUpEndsAtOnceAndSaysSo)
{
    testing::FullListener listener;
    if (!listener.ok())
        GTEST_SKIP() << "this system answers connections beyond the backlog";
    std::string error;
    const auto address = ParseNetworkAddress("tcp:127.0.0.1:" + std::to_string(listener.port()), error);
    ASSERT_TRUE(address) << error;
    NetworkTimeouts timeouts;
    // Far longer than the test may take, so the end must come from keepWaiting and not from the
    // time-out.
    timeouts.connect = std::chrono::minutes(5);
    int asked = 0;
    // Answers true, true, then false. A final count of 3 shows both that the connect went on after
    // the first two answers and that it did not ask again after the refusal.
    timeouts.keepWaiting = [&asked] { return ++asked < 3; };
    TcpDevice device(*address, timeouts);
    EXPECT_FALSE(device.Open("tcp"));
    EXPECT_EQ(asked, 3);
    EXPECT_NE(device.LastErrorDetail().find(address->Text() + ": cancelled while connecting"), std::string::npos)
        << device.LastErrorDetail();
}

TEST_F(NetworkPrinterTest, BadAddressesAreUsageErrors)
{
    // In turn: no host, port 0, a port above 65535, a bracket left open, and a space in the host.
    // These give exit code 2, unlike the 1 of a connection that fails.
    for (const char* port : {"tcp:", "tcp:host:0", "tcp:host:70000", "tcp:[::1", "tcp:a b"}) {
        const auto run = RunQuav(port, {"init"});
        EXPECT_EQ(run.exitCode, 2) << port;
        EXPECT_NE(run.err.find(port), std::string::npos) << run.err;
    }
}

// Big enough that the system's buffers on both ends cannot take it all.
constexpr std::size_t kLargeImage = 48u << 20;

TEST_F(NetworkPrinterTest, AStalledPrinterCanBeCancelled)
{
    ListeningPrinter printer("127.0.0.1", {"--json", "--count", "1", "--stall-after", "100000"});
    Child quav(Quav(printer.address(), {"firmware", File("big.bin", kLargeImage)}));
    // The signal must come while data is under way, so the test first waits until the simulator
    // has stopped reading.
    ASSERT_TRUE(printer.WaitFor("stopped reading after 100000 bytes"));
    quav.Signal(SIGINT);
    const auto sent = quav.Wait();
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_NE(sent.err.find("Send cancelled"), std::string::npos) << sent.err;
    const long long bytes = BytesSentBeforeStop(sent.err);
    // The printer did read 100000 bytes, so a smaller bound would be false. The whole image is
    // 50331648 bytes, and a bound that high would mean the send had not been cut short.
    EXPECT_GE(bytes, 100000) << sent.err;
    EXPECT_LT(bytes, static_cast<long long>(kLargeImage)) << sent.err;

    // The printer is told the stream was cut off, and says so.
    const auto report = printer.Wait();
    EXPECT_EQ(report.exitCode, 1);
    bool firmwareReported = false;
    // The cut-off job must still appear in the report. Items without a "kind" count as an empty
    // string and do not match.
    for (const auto& item : testing::JsonLines(report.out))
        firmwareReported = firmwareReported || item.value("kind", "") == "firmware";
    EXPECT_TRUE(firmwareReported) << report.out;
    EXPECT_NE(report.err.find("ended after 100000 bytes"), std::string::npos) << report.err;
}

TEST_F(NetworkPrinterTest, AResetMidSendIsAFailureWithTheBytesSent)
{
    // The simulator breaks the connection itself after 65536 bytes, so the tool has to tell a
    // reset from a stall or a cancel. The printer had those bytes, which makes them the lower
    // limit for the count below.
    ListeningPrinter printer("127.0.0.1", {"--count", "1", "--reset-after", "65536"});
    const auto run = RunQuav(printer.address(), {"firmware", File("big.bin", kLargeImage)});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Send failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(printer.address() + ": the printer reset the connection"), std::string::npos) << run.err;
    const long long bytes = BytesSentBeforeStop(run.err);
    EXPECT_GE(bytes, 65536) << run.err;
    EXPECT_LT(bytes, static_cast<long long>(kLargeImage)) << run.err;
    EXPECT_EQ(printer.Wait().exitCode, 1);
}

// Everything was taken but the printer keeps the connection open: no
// success, since nothing says the data was used.
TEST_F(NetworkPrinterTest, APrinterThatNeverClosesIsNoSuccess)
{
    // The simulator stops after 10 bytes, but the system's buffers take the rest of this short
    // stream. What runs out is therefore the wait for the printer to close, not the send.
    ListeningPrinter printer("127.0.0.1", {"--count", "1", "--stall-after", "10"});
    const auto run = RunToEnd(Quav(printer.address(), {"--net-timeout", "1", "init"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(printer.address() + ": the printer did not close the connection within 1 s"),
              std::string::npos)
        << run.err;
    // The simulator still holds its connection open and would not end by itself, so it is told to
    // stop before Wait.
    printer.Stop();
    printer.Wait();
}

// A printer that ends its side of the stream before ours has not taken
// everything, whatever its buffers held: never a success.
TEST_F(NetworkPrinterTest, APrinterThatClosesItsSideFirstHasNotTakenEverything)
{
    // More than the two systems can hold between them, so that the printer's
    // close comes while the send still has bytes to hand over.
    const std::string image = File("fw.bin", 64 << 20);
    for (long long readFirst : {0LL, 1000LL}) {
        SCOPED_TRACE(readFirst);
        testing::ScriptedPrinter printer([readFirst](int socket) {
            long long got = 0;
            char buffer[1000];
            while (got < readFirst) {
                const ssize_t n = ::recv(socket, buffer, static_cast<std::size_t>(readFirst - got), 0);
                if (n <= 0)
                    return got;
                got += n;
            }
            ::shutdown(socket, SHUT_WR);
            return got + testing::ReadToEnd(socket);
        });
        const auto run = RunQuav(printer.address(), {"--json", "firmware", image});
        EXPECT_EQ(run.exitCode, 1) << run.out;
        const auto result = testing::JsonLines(run.out).back();
        EXPECT_EQ(result["reason"], "connection-lost") << run.out;
        EXPECT_NE(result["detail"].get<std::string>().find(
                      printer.address() + ": the printer closed the connection before taking everything"),
                  std::string::npos)
            << run.out;
        EXPECT_LT(result["file_bytes"].get<long long>(), 64 << 20) << run.out;
        printer.BytesRead();
    }
}

// The printer has every byte and reads it slowly before it closes: that is
// progress, not a stall, however long the last bytes take.
TEST_F(NetworkPrinterTest, APrinterStillReadingTheLastBytesHasNotStalled)
{
    const std::string image = File("raw.bin", 20000);
    // At most 500 bytes every 100 ms makes at least 40 reads for 20000 bytes, about 4 s in all.
    // That is four times the stall time-out of 1 s, so the run succeeds only if slow reading
    // counts as progress.
    testing::ScriptedPrinter printer([](int socket) {
        long long got = 0;
        char buffer[500];
        for (;;) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return got;
            got += n;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // about 5 KB/s
        }
    });
    const auto run = RunQuav(printer.address(), {"--stall-timeout", "1", "binary", image});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Waits for the serving thread, then checks that the raw file arrived in full with nothing
    // added.
    EXPECT_EQ(printer.BytesRead(), 20000);
}

// After a stop, what the system still held is counted apart and dropped,
// and the bound of what reached the printer never claims too little.
TEST_F(NetworkPrinterTest, AStoppedSendCountsWhatTheSystemStillHeld)
{
    ListeningPrinter printer("127.0.0.1", {"--count", "1", "--stall-after", "100000"});
    // Nobody cancels here: the simulator stops reading after 100000 bytes, the buffers fill, and
    // the 1 s stall time-out ends the send.
    const auto run = RunQuav(printer.address(), {"--json", "--stall-timeout", "1", "firmware", File("big.bin", kLargeImage)});
    EXPECT_EQ(run.exitCode, 1);
    const auto result = testing::JsonLines(run.out).back();
    EXPECT_EQ(result["reason"], "stalled") << run.out;
    ASSERT_TRUE(result.contains("bytes_queued")) << run.out;
    const long long queued = result["bytes_queued"];
    const long long wire = result["wire_bytes"];
    EXPECT_GT(queued, 0) << run.out;
    // The message for people and the JSON field have to give the same bound.
    EXPECT_EQ(BytesSentBeforeStop(result["detail"]), wire) << run.out;
    // The queued bytes are part of wire_bytes, not an addition to them. They must stay below it,
    // since the printer read some of what was sent.
    EXPECT_LT(queued, wire) << run.out;
    EXPECT_NE(result["detail"].get<std::string>().find("the system still held the last " + std::to_string(queued) +
                                                       ", not known to be taken, and dropped them"),
              std::string::npos)
        << run.out;
    printer.Wait();
}

// A name service that never answers: the connect time-out and a stop both
// end the look-up at once, though the look-up itself cannot be interrupted.
TEST_F(NetworkPrinterTest, ANameLookUpThatNeverAnswersEndsOnTimeOrWhenStopped)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Stands in for the name service and blocks until the promise is set. The shared future is
    // captured by value, so a look-up that outlives its TcpDevice does not refer to a local of
    // this test.
    const TcpDevice::Resolver neverAnswers = [released](const std::string&, std::uint16_t) {
        released.wait();
        return socket_api::Resolution{{}, "released"};
    };
    const NetworkAddress address{"printer.example", 9100};
    {
        // First the time-out: with no keepWaiting set, the 300 ms limit has to end the connect.
        NetworkTimeouts timeouts;
        timeouts.connect = std::chrono::milliseconds(300);
        TcpDevice device(address, timeouts, neverAnswers);
        EXPECT_FALSE(device.Open("tcp"));
        EXPECT_NE(device.LastErrorDetail().find("the name service gave no answer within 300 ms"), std::string::npos)
            << device.LastErrorDetail();
    }
    {
        NetworkTimeouts timeouts;
        // Then the stop: the limit is out of reach, and keepWaiting says true once and false the
        // second time.
        timeouts.connect = std::chrono::minutes(5);
        int asked = 0;
        timeouts.keepWaiting = [&asked] { return ++asked < 2; };
        TcpDevice device(address, timeouts, neverAnswers);
        EXPECT_FALSE(device.Open("tcp"));
        EXPECT_EQ(asked, 2);
        EXPECT_NE(device.LastErrorDetail().find("cancelled while connecting"), std::string::npos)
            << device.LastErrorDetail();
    }
    // Lets the blocked look-ups return. It comes after both devices are gone, which shows that
    // neither Open nor the destructor waited for an answer.
    release.set_value();
}

// A stop signal ends a connect that gets no answer at once, not when the
// time-out runs out.
TEST_F(NetworkPrinterTest, AStopSignalEndsAConnectAtOnce)
{
    testing::FullListener listener;
    if (!listener.ok())
        GTEST_SKIP() << "this system answers connections beyond the backlog";
    const std::string address = "tcp:127.0.0.1:" + std::to_string(listener.port());
    for (int signal : {SIGINT, SIGTERM}) {
        const auto start = std::chrono::steady_clock::now();
        // A time-out of 120 s lies well beyond the 60 s allowed below, so a run that ignored the
        // signal could not pass.
        Child quav(Quav(address, {"--net-timeout", "120", "init"}));
        // Gives the child time to start and reach the pending connect before the signal arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        quav.Signal(signal);
        const auto run = quav.Wait();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("Send cancelled"), std::string::npos) << run.err;
        // A guard against waiting out the time-out, not a measure of speed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }
}

// What the printer has read so far, told to whoever waits for it.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable grew;
    std::string bytes;
    bool ended = false;

    // Reads the stream to its end, telling each piece as it comes.
    long long Take(int socket)
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            const std::lock_guard<std::mutex> lock(mutex);
            if (n <= 0) {
                ended = true;
                grew.notify_all();
                return static_cast<long long>(bytes.size());
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
            grew.notify_all();
        }
    }

    // What had arrived once `count` bytes were there, or the stream ended,
    // or a generous bound passed: a guard against a hang, not a measure.
    std::string WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        grew.wait_for(lock, std::chrono::seconds(30), [&] { return ended || bytes.size() >= count; });
        return bytes;
    }
};

// A send whose pauses last until the printer has the bytes written before
// them (or a long bound passed), noting what had arrived by then.
class WaitingSend : public testing::RecordingSend {
public:
    explicit WaitingSend(Arrivals& arrivals) : arrivals_(arrivals) {}
    std::vector<std::string> arrivedInPause;
    std::size_t writtenBeforePause = 0;

    void Pause(std::chrono::milliseconds duration) override
    {
        RecordingSend::Pause(duration);
        arrivedInPause.push_back(arrivals_.WaitFor(writtenBeforePause));
    }

private:
    Arrivals& arrivals_;
};

// Small writes may be merged into segments, but what precedes a pause of
// the protocol is on the wire while the pause lasts: the printer reads the
// DL-mode's first carriage returns while the send is still inside its pause.
TEST_F(NetworkPrinterTest, WhatPrecedesAPauseReachesThePrinterWithinIt)
{
    const std::string image = File("dl.bin", 4099);
    Arrivals arrivals;
    testing::ScriptedPrinter printer([&arrivals](int socket) { return arrivals.Take(socket); });
    const auto port = static_cast<std::uint16_t>(std::stoi(printer.address().substr(printer.address().rfind(':') + 1)));

    WaitingSend host(arrivals);
    host.file = image;
    host.writtenBeforePause = 5;
    PortSetup setup;
    setup.makeDevice = [port] { return std::make_unique<TcpDevice>(NetworkAddress{"127.0.0.1", port}, NetworkTimeouts{}); };
    setup.target = [&printer] { return PortTarget{printer.address(), ConnectionType::Network, LineRules::None}; };
    ActionContext context{host, host, setup};
    EXPECT_TRUE(DownloadDlFirmware(context).ok()) << ::testing::PrintToString(host.events);
    printer.BytesRead();

    ASSERT_EQ(host.arrivedInPause.size(), 1u);
    EXPECT_EQ(host.arrivedInPause[0], std::string(5, '\r'));
    EXPECT_EQ(arrivals.bytes.size(), 25 + DlModeUpdateCommand(4099).size() + 4099 + 2 + CountUpTrailer().size());
}

// A printer that closes its side part of the way is caught while writing
// within a few writes once the clock has moved on, and before the last bytes
// whatever the clock.
TEST_F(NetworkPrinterTest, ADeviceCatchesAnEarlyCloseByTheClockAndBeforeTheLastBytes)
{
    for (const bool beforeLastBytes : {false, true}) {
        SCOPED_TRACE(beforeLastBytes ? "before the last bytes" : "by the clock");
        std::promise<void> closed;
        testing::ScriptedPrinter printer([&closed](int socket) {
            ::shutdown(socket, SHUT_WR);
            closed.set_value();
            return testing::ReadToEnd(socket);
        });
        const auto port =
            static_cast<std::uint16_t>(std::stoi(printer.address().substr(printer.address().rfind(':') + 1)));
        std::chrono::steady_clock::time_point now{};
        TcpDevice device(NetworkAddress{"127.0.0.1", port}, NetworkTimeouts{}, {}, [&now] { return now; });
        ASSERT_TRUE(device.Open("tcp"));
        closed.get_future().wait();

        // The printer's end may still be on its way: asked again until it is
        // seen, with a bound against a hang.
        const std::uint8_t byte = 0x1B;
        bool caught = false;
        for (int attempt = 0; attempt < 500 && !caught; ++attempt) {
            if (beforeLastBytes) {
                caught = !device.StillTaking();
            } else {
                // The clock itself is read once in so many writes.
                now += TcpDevice::kPeerCheckEvery;
                for (int write = 0; write < TcpDevice::kWritesPerClockRead && !caught; ++write)
                    caught = device.WriteSome(&byte, 1, std::chrono::milliseconds(100)).failed;
            }
            if (!caught)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(caught);
        EXPECT_EQ(device.LastNetworkError(), NetworkError::ClosedEarly);
        device.Close();
        printer.BytesRead();
    }
}

}  // namespace
}  // namespace quav
