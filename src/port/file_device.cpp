#include "port/file_device.h"

#include <cerrno>
#include <cstring>

#include "text/utf8_path.h"

// What a file port is on every system; opening and writing are each system's own.
namespace quav {

FileDevice::FileDevice(std::filesystem::path path) : path_(std::move(path)) {}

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

std::string FileDevice::SystemErrorText() const
{
    return lastError_ ? std::strerror(lastError_) : std::string();
}

std::string FileDevice::LastErrorDetail() const
{
    return refusal_.empty() ? Utf8Path(path_) + ": " + SystemErrorText() : refusal_;
}

}  // namespace quav
