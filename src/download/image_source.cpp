#include "download/image_source.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "text/open_file.h"

namespace quav {
namespace {

// Reads of this size keep system calls few without holding much.
constexpr std::size_t kReadSize = 256 * 1024;

std::string TooLargeText(const std::string& name, std::uint64_t size)
{
    return "Can't send " + name + ": it holds " + std::to_string(size) +
           " bytes, and files of 2 GiB or more cannot be sent";
}

}  // namespace

ImageSource::~ImageSource()
{
    if (file_)
        std::fclose(file_);
}

bool ImageSource::Fail(std::string text)
{
    if (error_.empty())
        error_ = std::move(text);
    return false;
}

bool ImageSource::Stopped()
{
    cancelled_ = true;
    return Fail("Stopped while " + name_ + " was being read; nothing was sent");
}

std::string ImageSource::ChangedText(const char* how) const
{
    return "Can't send " + name_ + ": it " + how + " while it was being sent (it held " + std::to_string(size_) +
           " bytes when the send began)";
}

bool ImageSource::Open(const std::filesystem::path& path, const std::function<bool()>& keepGoing)
{
    name_ = path.string();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec)
        return Fail("Can't read " + name_ + ": " + ec.message());
    if (std::filesystem::is_directory(status))
        return Fail("Can't send " + name_ + ": it is a folder, not a file");

    // Opening a FIFO waits for its writer; a signal ends that wait.
    while (!(file_ = OpenFile(path, "rb"))) {
        if (errno != EINTR)
            return Fail("Can't read " + name_ + ": " + std::strerror(errno));
        if (keepGoing && !keepGoing())
            return Stopped();
    }
    // Reads go straight into the buffer below; stdio's own would copy twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);

    if (!std::filesystem::is_regular_file(status))
        return ReadWhole(keepGoing);

    size_ = std::filesystem::file_size(path, ec);
    if (ec)
        return Fail("Can't read " + name_ + ": " + ec.message());
    if (size_ > kLargestSendableFile)
        return Fail(TooLargeText(name_, size_));
    buffer_.resize(kReadSize);
    return true;
}

bool ImageSource::ReadWhole(const std::function<bool()>& keepGoing)
{
    whole_ = true;
    for (;;) {
        if (keepGoing && !keepGoing())
            return Stopped();
        buffer_.resize(end_ + kReadSize);
        errno = 0;
        const std::size_t got = std::fread(buffer_.data() + end_, 1, kReadSize, file_);
        end_ += got;
        if (end_ > kLargestSendableFile)
            return Fail(TooLargeText(name_, end_));
        if (got == kReadSize)
            continue;
        if (std::ferror(file_)) {
            // A signal ends a read that waits; the loop asks whether to go on.
            if (errno == EINTR) {
                std::clearerr(file_);
                continue;
            }
            return Fail("Can't read " + name_ + ": " + std::strerror(errno ? errno : EIO));
        }
        break;
    }
    buffer_.resize(end_);
    buffer_.shrink_to_fit();
    size_ = end_;
    readFromFile_ = end_;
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
            return Fail("Can't read " + name_ + ": " + std::strerror(errno ? errno : EIO));
        }
        return Fail(ChangedText("got shorter"));
    }
    return true;
}

std::span<const std::uint8_t> ImageSource::Next(std::size_t count)
{
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - handedOut_));
    if (!error_.empty() || count > kReadSize)
        return {};
    if (end_ - begin_ < count && (whole_ || !Refill(count)))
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
    if (whole_)
        return true;
    std::uint8_t extra = 0;
    for (;;) {
        errno = 0;
        if (std::fread(&extra, 1, 1, file_) == 1)
            return Fail(ChangedText("grew"));
        if (!std::ferror(file_))
            return true;
        if (errno != EINTR)
            return Fail("Can't read " + name_ + ": " + std::strerror(errno ? errno : EIO));
        std::clearerr(file_);
    }
}

}  // namespace quav
