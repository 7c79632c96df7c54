/*
 * Checks what a path names before either device class opens it, and turns a disk, folder or socket
 * into a refusal sentence.
 */
#include "port/connection_refusal.h"

#include <filesystem>
#include <system_error>

#include "text/utf8_path.h"

namespace quav {

std::optional<std::string> RefuseAsConnection(const std::string& path)
{
    std::error_code ec;
    // A failed lookup fills ec instead of throwing; its type then reaches the default case, so a
    // missing path is not refused.
    const auto status = std::filesystem::status(PathFromUtf8(path), ec);
    const char* what = nullptr;
    switch (status.type()) {
    case std::filesystem::file_type::block:
        what = "a block device (a disk or a part of one)";
        break;
    case std::filesystem::file_type::directory:
        what = "a folder";
        break;
    case std::filesystem::file_type::socket:
        what = "a socket";
        break;
    default:
        return std::nullopt;
    }
    return path + " is " + what + ", not a printer connection; nothing was written to it";
}

}  // namespace quav
