/*
 * Stores bytes in a file without a name, which the system frees once its descriptor is closed.
 * Create opens it, Append extends it at size_, and ReadAt fetches ranges from it. Both transfers
 * pass explicit offsets and leave the descriptor's own position alone, which is what lets several
 * readers share one handle.
 */
#include "text/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quav {
namespace {

std::string Why(const std::filesystem::path& folder, int error)
{
    return folder.string() + ": " + std::strerror(error ? error : EIO);
}

// A file systems without unnamed files (or a kernel that predates them)
// refuses O_TMPFILE with one of these; any other error is the folder's own.
bool UnnamedFilesRefused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

std::filesystem::path PrivateCopy::Folder()
{
    const char* chosen = std::getenv("TMPDIR");
    return chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::path("/var/tmp");
}

const char* PrivateCopy::FolderVariable()
{
    return "TMPDIR";
}

std::unique_ptr<PrivateCopy> PrivateCopy::Create(std::string& error)
{
    const std::filesystem::path folder = Folder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && UnnamedFilesRefused(errno)) {
        std::string name = (folder / ".quav-copy-XXXXXX").string();
        // mkostemp replaces the X characters in place, so name afterwards holds the real file name
        // that unlink needs.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        // Named only for this instant: nothing may open it after this.
        if (fd >= 0 && ::unlink(name.c_str()) != 0) {
            // Saved first because close may overwrite errno.
            const int failed = errno;
            ::close(fd);
            error = Why(folder, failed);
            return nullptr;
        }
    }
    if (fd < 0) {
        error = Why(folder, errno);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<PrivateCopy>(new PrivateCopy(fd, folder));
}

PrivateCopy::~PrivateCopy()
{
    ::close(static_cast<int>(handle_));
}

bool PrivateCopy::Append(std::span<const std::uint8_t> bytes, std::string& error)
{
    while (!bytes.empty()) {
        const ssize_t put = ::pwrite(static_cast<int>(handle_), bytes.data(), bytes.size(), static_cast<off_t>(size_));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error = Why(folder_, put < 0 ? errno : ENOSPC);
            return false;
        }
        // A write may take only part of the bytes. Advancing size_ by each part keeps it equal to
        // what was stored, even when a later part fails.
        size_ += static_cast<std::uint64_t>(put);
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return true;
}

bool PrivateCopy::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into, std::string& error) const
{
    while (!into.empty()) {
        const ssize_t got = ::pread(static_cast<int>(handle_), into.data(), into.size(), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::strerror(errno);
            return false;
        }
        // Reading past the end returns 0 and would loop forever. Asking for 100 bytes at offset 50
        // of 120 gets 70, then reports "it ended 30 bytes early".
        if (got == 0) {
            error = "it ended " + std::to_string(into.size()) + " bytes early";
            return false;
        }
        offset += static_cast<std::uint64_t>(got);
        into = into.subspan(static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace quav
