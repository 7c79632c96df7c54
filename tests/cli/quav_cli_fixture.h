#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "config_folder.h"

namespace quav {

// quav as a process in a scratch folder of the test's own, with no settings
// of the machine's user.
class QuavCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("quav-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // No settings file of the machine's user may leak into a test.
        testing::UseConfigFolder(dir_ / "config");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string MakeFile(const std::string& name, std::size_t size)
    {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        std::ofstream(Path(name), std::ios::binary) << content;
        return content;
    }

    testing::Finished Quav(std::vector<std::string> args, const std::string& input = {})
    {
        args.insert(args.begin(), QUAV_BIN);
        return testing::RunToEnd(args, input);
    }

    std::filesystem::path dir_;
};

}  // namespace quav
