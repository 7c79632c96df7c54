#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace quav {

// A copy of a file's bytes that no other program can reach or change: made
// in the temporary folder without a name (or with its name removed as soon
// as it exists), so that it goes away however the program ends. It is
// written once, then read at positions, so that one handle serves every
// thread at once.
class PrivateCopy {
public:
    // Where copies are made: on Linux $TMPDIR when set, else /var/tmp (on
    // disk: a copy in a memory-backed /tmp would hold memory for as long as
    // it lives); on Windows the folder GetTempPathW gives.
    static std::filesystem::path Folder();
    // The variable that chooses another folder, for a message.
    static const char* FolderVariable();

    // An empty copy in Folder(); null with `error` ("FOLDER: the system's
    // reason") when none can be made there.
    static std::unique_ptr<PrivateCopy> Create(std::string& error);

    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // Adds bytes at the end; false with `error` as Create gives it (a full
    // disk, a quota). Never while another thread reads.
    bool Append(std::span<const std::uint8_t> bytes, std::string& error);

    std::uint64_t size() const { return size_; }

    // Exactly into.size() bytes from `offset`, which lies within size();
    // false with `error` (the system's reason) otherwise. Safe from many
    // threads at once.
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> into, std::string& error) const;

private:
    PrivateCopy(std::intptr_t handle, std::filesystem::path folder) : handle_(handle), folder_(std::move(folder)) {}

    std::intptr_t handle_;  // a descriptor, or a HANDLE
    std::filesystem::path folder_;
    std::uint64_t size_ = 0;
};

}  // namespace quav
