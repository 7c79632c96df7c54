#include "port/file_device.h"

#include <cerrno>
#include <cstring>

#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav {

FileDevice::FileDevice(std::filesystem::path path) : path_(std::move(path)) {}

bool FileDevice::Open(const std::string&)
{
    Close();
    file_ = OpenFile(path_, "wb");
    if (!file_) {
        lastError_ = errno;
        return false;
    }
    // Unbuffered, so a failed write is seen at the write that failed.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

void FileDevice::Close()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

WriteOutcome FileDevice::WriteSome(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds)
{
    WriteOutcome outcome;
    if (!file_) {
        lastError_ = EBADF;
        outcome.failed = true;
        return outcome;
    }
    errno = 0;
    outcome.accepted = std::fwrite(data, 1, count, file_);
    if (outcome.accepted < count) {
        lastError_ = errno ? errno : EIO;
        outcome.failed = true;
    }
    return outcome;
}

bool FileDevice::GetLineSettings(LineSettings&)
{
    lastError_ = ENOTTY;
    return false;
}

bool FileDevice::SetLineSettings(const LineSettings&)
{
    lastError_ = ENOTTY;
    return false;
}

ModemStatus FileDevice::ReadModemStatus()
{
    lastError_ = ENOTTY;
    return {ModemStatus::Result::Unsupported, false};
}

bool FileDevice::IsUsbDevicePath(const std::string&) const
{
    return false;
}

std::string FileDevice::SystemErrorText() const
{
    return lastError_ ? std::strerror(lastError_) : std::string();
}

std::string FileDevice::LastErrorDetail() const
{
    return Utf8Path(path_) + ": " + SystemErrorText();
}

}  // namespace quav
