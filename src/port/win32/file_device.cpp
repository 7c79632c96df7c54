#include "port/file_device.h"

#include <cerrno>
#include <cstring>

#include "port/connection_refusal.h"
#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav {

bool FileDevice::Open(const std::string&)
{
    // A second Open would otherwise leak the earlier file handle.
    Close();
    refusal_.clear();
    if (const auto refusal = RefuseAsConnection(Utf8Path(path_))) {
        refusal_ = *refusal;
        // Set by hand, as no system call has failed yet.
        lastError_ = ENODEV;
        kind_ = DeviceError::NotAPort;
        return false;
    }
    file_ = CreateFileForWriting(path_);
    if (!file_) {
        lastError_ = errno;
        kind_ = DeviceErrorFromErrno(lastError_);
        return false;
    }
    kind_ = DeviceError::None;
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
    // Cleared so that an old code is not taken for this write's; a short write that sets none is
    // reported as EIO.
    errno = 0;
    outcome.accepted = std::fwrite(data, 1, count, file_);
    if (outcome.accepted < count) {
        lastError_ = errno ? errno : EIO;
        kind_ = DeviceErrorFromErrno(lastError_);
        outcome.failed = true;
    }
    return outcome;
}

}  // namespace quav
