#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sstream>

namespace quav::testing {

// Every byte of a file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new folder of its own under the system's temporary folder; aborts the
// test program when none can be made.
std::filesystem::path MakePrivateFolder();

// A private folder for one test, removed with everything in it.
class TempDir {
public:
    TempDir() : path_(MakePrivateFolder()) {}
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes a file below the folder, making its folders; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

private:
    std::filesystem::path path_;
};

}  // namespace quav::testing
