/*
 * Loads a whole file into memory for sending, or returns a message saying why not. The path's
 * status rejects errors and folders before the open, the reported size rejects oversized files
 * before any read, and the read loop counts again. A failure after reading began clears the bytes,
 * so an image with an error carries none.
 */
#include "download/file_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "text/open_file.h"
#include "text/utf8_path.h"

namespace quav {

FileImage LoadFileImage(const std::filesystem::path& path)
{
    FileImage image;
    const std::string name = Utf8Path(path);
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        image.error = "Can't read " + name + ": " + ec.message();
        return image;
    }
    if (std::filesystem::is_directory(status)) {
        image.error = "Can't send " + name + ": it is a folder, not a file";
        return image;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
    if (!file) {
        image.error = "Can't read " + name + ": " + std::strerror(errno);
        return image;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // A size query that fails, as for a pipe, is no error here: the limit is then enforced in the
    // loop.
    if (!ec && size > kLargestSendableFile) {
        image.error = "Can't send " + name + ": it holds " + std::to_string(size) +
                      " bytes, and files of 2 GiB or more cannot be sent";
        return image;
    }
    if (!ec)
        image.bytes.reserve(static_cast<std::size_t>(size));

    // Read to the end rather than trusting the size: a device or pipe reports none.
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        image.bytes.insert(image.bytes.end(), buffer, buffer + got);
        if (image.bytes.size() > kLargestSendableFile) {
            image.bytes.clear();
            image.error = "Can't send " + name + ": files of 2 GiB or more cannot be sent";
            return image;
        }
        // A short read means the end or an error, and only ferror tells them apart.
        if (got < sizeof buffer) {
            if (std::ferror(file.get())) {
                image.bytes.clear();
                image.error = "Can't read " + name + ": " + std::strerror(errno);
            }
            return image;
        }
    }
}

}  // namespace quav
