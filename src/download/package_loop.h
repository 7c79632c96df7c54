#pragma once

#include <cstddef>
#include <cstdint>

#include "download/image_source.h"
#include "download/send_session.h"

namespace quav {

// How a download steps through its image.
struct PackageLoop {
    std::size_t packageSize = 512;
    bool firstPackageByteByByte = false;  // the first package a byte per write
    // Where the send also asks whether to stop, besides after every step.
    bool askAfterPackage = false;
    bool askAfterTailByte = false;
    std::uint16_t* crc = nullptr;  // stepped over every image byte when set
};

// Sends the image in packages, then its tail a byte per write; the last
// bytes go out only while the file is the version the send began with.
// False once the send stopped.
bool SendPackages(SendSession& session, ImageSource& image, const PackageLoop& loop);

}  // namespace quav
