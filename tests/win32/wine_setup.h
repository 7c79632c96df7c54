#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

// What scripts/test-windows.sh prepared on the Linux side: files and a
// terminal that COM1, LPT1 and a USB printer path lead to under Wine.
// Each names a Linux path, seen here through Wine's drive Z:.
inline std::string WineSetupPath(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return {};
    std::string path = std::string("Z:") + value;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Bytes sent through a terminal reach the file a moment later: waits until
// `size` bytes are there (the guard only stops a hang).
inline std::string ReadWhenComplete(const std::filesystem::path& path, std::size_t size)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string bytes = ReadAll(path);
    while (bytes.size() < size && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        bytes = ReadAll(path);
    }
    return bytes;
}

inline void Truncate(const std::filesystem::path& path)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc);
}
