#pragma once

#include <optional>
#include <string>

namespace quav {

// What may be written as a printer connection: a character device (a serial
// port, a printer), a FIFO or a plain file, or nothing yet where a file is to
// be made. Anything else (a disk, a folder, a socket) is refused however the
// connection was named, with the text that says why; empty when `path` may
// be used.
std::optional<std::string> RefuseAsConnection(const std::string& path);

}  // namespace quav
