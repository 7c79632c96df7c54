/*
 * Opens files so that they are not inherited by started programs, and guards the creation of files
 * against links in shared folders. CreateFileForWriting first asks MayFollowFinalLink and then
 * opens the descriptor itself, because fopen has no standard mode for refusing links.
 */
#include "text/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quav {

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode)
{
    // "e": O_CLOEXEC.
    return std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
}

bool MayFollowFinalLink(const std::filesystem::path& path)
{
    struct stat link {};
    // A path that is missing or is no link passes; the open that follows reports its own errors.
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;
    std::filesystem::path folder = path.parent_path();
    if (folder.empty())
        folder = ".";
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return true;
    // Both bits are needed: mode 1777 counts as shared, 0755 does not.
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    if (!shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid)
        return true;
    errno = EACCES;
    return false;
}

std::FILE* CreateFileForWriting(const std::filesystem::path& path)
{
    if (!MayFollowFinalLink(path))
        return nullptr;
    struct stat st {};
    const bool isLink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // A link that was not there when checked is not followed now.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | (isLink ? 0 : O_NOFOLLOW),
                          0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace quav
