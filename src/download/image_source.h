#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/input_file.h"
#include "text/private_copy.h"

namespace quav {

// Files this large do not fit the printer's 32-bit signed size field.
inline constexpr std::uint64_t kLargestSendableFile = 0x7FFFFFFF;

// What an action allows of the file it sends, and how reading input that
// tells no size (a pipe, a FIFO, a device) may wait.
struct ReadRules {
    std::uint64_t largest = kLargestSendableFile;
    // Asked between reads of such input; false stops the reading.
    std::function<bool()> keepGoing;
    // Such input that gives nothing for this long is given up.
    std::optional<std::chrono::milliseconds> silenceLimit;
};

// Why a file cannot be sent, or could not be sent to its end.
enum class ImageFailure { None, Unreadable, TooLarge, Changed, Stopped };

// A file to send, read a little at a time while it goes out, so that memory
// stays small for any size. A send is of one version of the file: its size,
// modification and change time are fixed when it is opened and compared once
// its last byte has been read, so a file that changes part of the way is
// caught before the closing bytes go out, never sent half old, half new.
// Input that tells no size is first copied, in pieces, into a file of our own.
// A job's sends read the copy its check made instead, which nothing changes.
class ImageSource {
public:
    ImageSource() = default;
    ~ImageSource();
    ImageSource(const ImageSource&) = delete;
    ImageSource& operator=(const ImageSource&) = delete;

    // Opens the file and fixes its size and version. Directories, unreadable
    // files and files larger than the rules allow are refused with a message
    // naming the file.
    bool Open(const std::filesystem::path& path, const ReadRules& rules = {});

    // Reads `copy`, named `name` in messages, through a buffer of its own
    // small enough for hundreds of sends at once: the copy is shared, and
    // the system's cache holds it once for all of them.
    bool Open(const PrivateCopy& copy, std::string name, const ReadRules& rules = {});

    const std::string& error() const { return error_; }
    ImageFailure failure() const { return failure_; }
    bool cancelled() const { return failure_ == ImageFailure::Stopped; }
    std::uint64_t size() const { return size_; }

    // The next `count` bytes of the file (at most the bytes left); empty, with
    // error() set, when the file cannot give them.
    std::span<const std::uint8_t> Next(std::size_t count);

    // After the last byte has been read: false, with error() set, when the
    // file is no longer the version that was opened or cannot be read.
    bool EndsHere();

private:
    bool Spool(const ReadRules& rules);
    bool Refill(std::size_t count);
    bool Fail(ImageFailure failure, std::string text);
    bool FailReading(int error);
    std::string ChangedText(const char* how) const;

    std::string name_;
    std::FILE* file_ = nullptr;
    const PrivateCopy* copy_ = nullptr;
    std::optional<FileVersion> version_;  // empty for input copied into our own file
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t handedOut_ = 0;
    std::uint64_t readFromFile_ = 0;
    std::string error_;
    ImageFailure failure_ = ImageFailure::None;
};

}  // namespace quav
