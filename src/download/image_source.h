#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quav {

// Files this large do not fit the printer's 32-bit signed size field.
inline constexpr std::uint64_t kLargestSendableFile = 0x7FFFFFFF;

// A file to send, read a little at a time while it goes out, so that memory
// stays small for any size. Its size is fixed when it is opened: a file that
// changes or cannot be read part of the way is caught, never sent short or long.
class ImageSource {
public:
    ImageSource() = default;
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Opens the file and fixes its size. A pipe or device tells no size and
    // is read whole first; `keepGoing` is asked between its reads, and false
    // stops there. Directories, unreadable files and files of 2 GiB or more
    // are refused with a message naming the file.
    bool Open(const std::filesystem::path& path, const std::function<bool()>& keepGoing = {});

    const std::string& error() const { return error_; }
    bool cancelled() const { return cancelled_; }
    std::uint64_t size() const { return size_; }

    // The next `count` bytes of the file (at most the bytes left); empty, with
    // error() set, when the file cannot give them.
    std::span<const std::uint8_t> Next(std::size_t count);

    // After the last byte: false, with error() set, when the file has grown
    // since it was opened or cannot be read.
    bool EndsHere();

private:
    bool ReadWhole(const std::function<bool()>& keepGoing);
    bool Refill(std::size_t count);
    bool Fail(std::string text);
    bool Stopped();
    std::string ChangedText(const char* how) const;

    std::string name_;
    std::FILE* file_ = nullptr;
    bool whole_ = false;  // the whole file is in buffer_
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t handedOut_ = 0;
    std::uint64_t readFromFile_ = 0;
    std::string error_;
    bool cancelled_ = false;
};

}  // namespace quav
