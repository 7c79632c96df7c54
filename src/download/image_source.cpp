#include "download/image_source.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "download/seconds_text.h"
#include "text/open_file.h"

namespace quav {
namespace {

// Reads of this size keep system calls few without holding much.
constexpr std::size_t kReadSize = 256 * 1024;
// A shared copy is read from the system's cache: small reads cost little
// there, and a buffer this size times every running printer stays small.
constexpr std::size_t kCopyReadSize = 16 * 1024;
// Input that tells no size is waited for in slices this long, so that a stop
// or the silence limit ends the wait soon.
constexpr std::chrono::milliseconds kInputSlice{100};

std::string TooLargeText(const std::string& name, const char* holds, std::uint64_t size, std::uint64_t largest)
{
    const std::string limit = largest == kLargestSendableFile
                                  ? "files of 2 GiB or more cannot be sent"
                                  : "at most " + std::to_string(largest) + " bytes can be sent";
    return "Can't send " + name + ": it holds " + holds + std::to_string(size) + " bytes, and " + limit;
}

}  // namespace

ImageSource::~ImageSource()
{
    if (file_)
        std::fclose(file_);
}

// Returns false in every case, so a caller can record a failure and leave in one statement.
bool ImageSource::Fail(ImageFailure failure, std::string text)
{
    if (error_.empty()) {
        error_ = std::move(text);
        failure_ = failure;
    }
    return false;
}

bool ImageSource::FailReading(int error)
{
    return Fail(ImageFailure::Unreadable, "Can't read " + name_ + ": " + std::strerror(error ? error : EIO));
}

std::string ImageSource::ChangedText(const char* how) const
{
    return "Can't send " + name_ + ": it " + how + " while it was being sent (it held " + std::to_string(size_) +
           " bytes when the send began); copy it where nothing changes it and send the copy";
}

bool ImageSource::Open(const std::filesystem::path& path, const ReadRules& rules)
{
    name_ = path.string();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec)
        return Fail(ImageFailure::Unreadable, "Can't read " + name_ + ": " + ec.message());
    if (std::filesystem::is_directory(status))
        return Fail(ImageFailure::Unreadable, "Can't send " + name_ + ": it is a folder, not a file");

    if (!std::filesystem::is_regular_file(status))
        return Spool(rules);

    // A signal can interrupt the open; it is tried again unless keepGoing says to stop.
    while (!(file_ = OpenFile(path, "rb"))) {
        if (errno != EINTR)
            return FailReading(errno);
        if (rules.keepGoing && !rules.keepGoing())
            return Fail(ImageFailure::Stopped, "Stopped while " + name_ + " was being opened; nothing was sent");
    }
    // Reads go straight into the buffer below; stdio's own would copy twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // Taken from the open handle rather than the path, so it describes the very file being read
    // even if the name later goes to another.
    version_ = ReadFileVersion(file_);
    if (!version_)
        return FailReading(errno);
    size_ = version_->size;
    if (size_ > rules.largest)
        return Fail(ImageFailure::TooLarge, TooLargeText(name_, "", size_, rules.largest));
    buffer_.resize(kReadSize);
    return true;
}

bool ImageSource::Open(const PrivateCopy& copy, std::string name, const ReadRules& rules)
{
    name_ = std::move(name);
    copy_ = &copy;
    size_ = copy.size();
    if (size_ > rules.largest)
        return Fail(ImageFailure::TooLarge, TooLargeText(name_, "", size_, rules.largest));
    buffer_.resize(kCopyReadSize);
    return true;
}

bool ImageSource::Spool(const ReadRules& rules)
{
    std::FILE* input = OpenInputWithoutWaiting(name_);
    if (!input)
        return FailReading(errno);
    struct Closer {
        std::FILE* file;
        ~Closer() { std::fclose(file); }
    } closer{input};

    file_ = OpenTemporaryFile();
    if (!file_)
        return Fail(ImageFailure::Unreadable,
                    "Can't read " + name_ + ": no room for a copy of it (" + std::strerror(errno ? errno : EIO) + ")");
    buffer_.resize(kReadSize);
    auto lastData = std::chrono::steady_clock::now();
    for (;;) {
        if (rules.keepGoing && !rules.keepGoing())
            return Fail(ImageFailure::Stopped, "Stopped while " + name_ + " was being read; nothing was sent");
        const InputChunk chunk = ReadAvailable(input, buffer_.data(), buffer_.size(), kInputSlice);
        if (chunk.error)
            return FailReading(chunk.error);
        if (chunk.end)
            break;
        const auto now = std::chrono::steady_clock::now();
        if (chunk.got == 0) {
            if (rules.silenceLimit && now - lastData >= *rules.silenceLimit)
                return Fail(ImageFailure::Unreadable,
                            "Can't read " + name_ + ": nothing came from it for " + SecondsText(*rules.silenceLimit));
            continue;
        }
        lastData = now;
        size_ += chunk.got;
        // Refused the moment it passes the limit: the rest is never read.
        if (size_ > rules.largest)
            return Fail(ImageFailure::TooLarge, TooLargeText(name_, "more than ", rules.largest, rules.largest));
        if (std::fwrite(buffer_.data(), 1, chunk.got, file_) != chunk.got)
            return Fail(ImageFailure::Unreadable, "Can't read " + name_ + ": no room for a copy of it (" +
                                                      std::strerror(errno ? errno : EIO) + ")");
    }
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
        return FailReading(errno);
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

bool ImageSource::Refill(std::size_t count)
{
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < count) {
        const std::uint64_t left = size_ - readFromFile_;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_, left));
        if (copy_) {
            std::string why;
            if (!copy_->ReadAt(readFromFile_, std::span(buffer_.data() + end_, want), why))
                return Fail(ImageFailure::Unreadable, "Can't read the copy of " + name_ + " made for this run: " + why);
            end_ += want;
            readFromFile_ += want;
            continue;
        }
        errno = 0;
        const std::size_t got = std::fread(buffer_.data() + end_, 1, want, file_);
        end_ += got;
        readFromFile_ += got;
        if (got == want)
            continue;
        if (std::ferror(file_)) {
            if (errno == EINTR) {
                std::clearerr(file_);
                continue;
            }
            return FailReading(errno);
        }
        return Fail(ImageFailure::Changed, ChangedText("got shorter"));
    }
    return true;
}

std::span<const std::uint8_t> ImageSource::Next(std::size_t count)
{
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - handedOut_));
    if (!error_.empty() || count > buffer_.size() || (!file_ && !copy_))
        return {};
    if (end_ - begin_ < count && !Refill(count))
        return {};
    const std::span<const std::uint8_t> bytes(buffer_.data() + begin_, count);
    begin_ += count;
    handedOut_ += count;
    return bytes;
}

bool ImageSource::EndsHere()
{
    if (!error_.empty())
        return false;
    if (!version_)
        return true;  // our own copy, or the job's: nothing else writes it
    std::uint8_t extra = 0;
    for (;;) {
        errno = 0;
        if (std::fread(&extra, 1, 1, file_) == 1)
            return Fail(ImageFailure::Changed, ChangedText("grew"));
        if (!std::ferror(file_))
            break;
        if (errno != EINTR)
            return FailReading(errno);
        std::clearerr(file_);
    }
    const std::optional<FileVersion> now = ReadFileVersion(file_);
    if (!now)
        return FailReading(errno);
    if (*now != *version_)
        return Fail(ImageFailure::Changed, ChangedText("changed"));
    return true;
}

}  // namespace quav
