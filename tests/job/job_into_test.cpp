#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checksum/sha256.h"
#include "child_process.h"
#include "json_lines.h"
#include "loopback.h"
#include "temp_dir.h"

namespace quav {
namespace {

using testing::RunToEnd;
using Json = nlohmann::json;

std::string Pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * seed + i / 7) & 0xFF);
    return bytes;
}

std::string Sha256Of(const std::string& bytes)
{
    Sha256 hash;
    hash.Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return Sha256::Hex(hash.Finish());
}

// A rehearsal of a job whose printers are network printers on a loopback
// port that counts every connection made to it.
class JobIntoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings_ = scratch_.Write("settings.toml", "");
        firmware_ = Pattern(3000, 167);
        data_ = Pattern(2500, 31);
        scratch_.Write("fw.bin", firmware_);
        scratch_.Write("data.bin", data_);
    }

    // Printers by name and port.
    std::string WriteJob(const std::vector<std::pair<std::string, std::string>>& printers)
    {
        std::string text = "version = 1\nname = \"rehearsal\"\n"
                           "[[file]]\nid = \"fw\"\npath = \"fw.bin\"\nsha256 = \"" + Sha256Of(firmware_) + "\"\n"
                           "[[file]]\nid = \"data\"\npath = \"data.bin\"\nsha256 = \"" + Sha256Of(data_) + "\"\n";
        for (const auto& [name, port] : printers)
            text += "[[printer]]\nname = \"" + name + "\"\nport = \"" + port + "\"\n";
        // Waits long enough that a rehearsal waiting for them would never end in a test.
        text += "[[step]]\nfirmware = \"fw\"\n[[step]]\nwait = 3600\n[[step]]\ndl_firmware = \"data\"\n"
                "[[step]]\nwait_reachable = 3600\n[[step]]\ninit = true\n[[step]]\nbinary = \"data\"\n"
                "[[step]]\nchange_mode = true\n";
        return scratch_.Write("job.toml", text);
    }

    std::vector<std::string> Quav(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {QUAV_CLI, "--config", settings_});
        return args;
    }

    // What single sends of the job's steps write, one after another.
    std::string SingleSends()
    {
        const std::vector<std::vector<std::string>> steps{{"firmware", (scratch_ / "fw.bin").string()},
                                                          {"dl-firmware", (scratch_ / "data.bin").string()},
                                                          {"init"},
                                                          {"binary", (scratch_ / "data.bin").string()},
                                                          {"change-mode"}};
        std::string all;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const std::string out = (scratch_ / ("single" + std::to_string(i) + ".bin")).string();
            std::vector<std::string> args{"-q", "--port", "file:" + out};
            args.insert(args.end(), steps[i].begin(), steps[i].end());
            const auto sent = RunToEnd(Quav(args));
            EXPECT_EQ(sent.exitCode, 0) << sent.err;
            all += testing::ReadWholeFile(out);
        }
        return all;
    }

    testing::TempDir scratch_;
    std::string settings_;
    std::string firmware_;
    std::string data_;
};

// Each printer's file holds what single sends of its steps, in order,
// write; no printer is connected to, the waits are not waited for, and
// the test printer judges each file whole.
TEST_F(JobIntoTest, EachFileEqualsTheSingleSendsOfItsStepsAndNoPrinterIsReached)
{
    std::vector<std::pair<std::string, std::string>> named;
    std::vector<std::unique_ptr<testing::QuietListener>> printers;
    for (const char* name : {"dock-1", "dock-2"}) {
        const int port = testing::UnusedLoopbackPort();
        printers.push_back(std::make_unique<testing::QuietListener>("127.0.0.1", port));
        ASSERT_TRUE(printers.back()->ok());
        named.emplace_back(name, "tcp:127.0.0.1:" + std::to_string(port));
    }
    const auto connections = [&printers] {
        int count = 0;
        for (auto& printer : printers)
            count += printer->TakeAll().connections;
        return count;
    };
    const std::string job = WriteJob(named);
    scratch_.Write("out/dock-1.bin", "an older rehearsal, longer than nothing");
    const auto into = scratch_ / "out";

    const auto run =
        RunToEnd(Quav({"job", "run", job, "--into", into.string(), "--report", (scratch_ / "r.json").string()}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("nothing was sent to any printer"), std::string::npos) << run.out;
    EXPECT_EQ(connections(), 0);

    const std::string expected = SingleSends();
    for (const char* name : {"dock-1", "dock-2"}) {
        const std::string file = (into / (std::string(name) + ".bin")).string();
        EXPECT_TRUE(testing::ReadWholeFile(file) == expected) << name;
        const auto judged = RunToEnd({QUAV_PRINTER_SIM, "--json", file});
        EXPECT_EQ(judged.exitCode, 0) << judged.err;
        std::vector<std::string> kinds;
        for (const Json& item : testing::JsonLines(judged.out))
            kinds.push_back(item.value("kind", "?") + (item.value("crc_ok", true) ? "" : " (bad CRC)"));
        EXPECT_EQ(kinds, (std::vector<std::string>{"firmware", "dl-firmware", "init", "raw", "change-mode"}))
            << judged.out;
    }

    const Json report = Json::parse(testing::ReadWholeFile(scratch_ / "r.json"));
    EXPECT_EQ(report["into"], into.string());
    EXPECT_EQ(report["printers"][0]["device"], "file:" + (into / "dock-1.bin").string());

    // A rehearsal's report stands for no run: resuming from it would leave
    // out printers that never got a byte.
    const auto resumed = RunToEnd(Quav({"job", "run", job, "--resume", (scratch_ / "r.json").string()}));
    EXPECT_EQ(resumed.exitCode, 2);
    EXPECT_NE(resumed.err.find("rehearsal"), std::string::npos) << resumed.err;
    EXPECT_EQ(connections(), 0);
}

// What the folder may be: a missing one is made when its parent is there;
// a file, or a folder under a missing one, is refused before anything is written.
TEST_F(JobIntoTest, TheFolderIsMadeOnlyWhenItsParentIsThere)
{
    const std::string job = WriteJob({{"dock-1", "file:" + (scratch_ / "never.bin").string()}});
    scratch_.Write("plain", "");
    struct Case {
        std::string into;
        int exitCode;
    };
    for (const Case& c : {Case{(scratch_ / "plain").string(), 2}, Case{(scratch_ / "no" / "such").string(), 2},
                          Case{(scratch_ / "fresh").string(), 0}}) {
        const auto run = RunToEnd(Quav({"job", "run", job, "--into", c.into}));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.into << "\n" << run.err;
        EXPECT_EQ(std::filesystem::exists(c.into + "/dock-1.bin"), c.exitCode == 0) << c.into;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "never.bin"));
}

// Names that cannot be file names are refused, each named with its reason,
// before the folder is made.
TEST_F(JobIntoTest, PrinterNamesThatCannotBeFileNamesAreRefused)
{
    std::vector<std::pair<std::string, std::string>> named;
    for (const char* name : {"ok-1", "a/b", "NUL.txt", "Dock", "dock"})
        named.emplace_back(name, "file:" + (scratch_ / ("x" + std::to_string(named.size()) + ".bin")).string());
    const std::string job = WriteJob(named);
    const auto run = RunToEnd(Quav({"job", "run", job, "--into", (scratch_ / "out").string()}));
    EXPECT_EQ(run.exitCode, 2);
    for (const char* named : {"\"a/b\"", "\"NUL.txt\"", "\"Dock\" and \"dock\""})
        EXPECT_NE(run.err.find(named), std::string::npos) << named << "\n" << run.err;
    EXPECT_EQ(run.err.find("ok-1"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "out"));

    // Without --into the names are a job's names as ever.
    const auto check = RunToEnd(Quav({"job", "check", job}));
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

}  // namespace
}  // namespace quav
