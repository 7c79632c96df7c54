#include "download/status_text.h"

#include <algorithm>
#include <cstdio>

namespace quav {

std::string ByteCountText(std::uint64_t count)
{
    return std::to_string(count) + " Bytes";
}

std::uint64_t StepCount(const BytesSent& sent)
{
    return std::min(sent.fileBytes + 1, sent.fileTotal);
}

std::string ChecksumText(std::uint16_t crc)
{
    char text[8];
    std::snprintf(text, sizeof text, "%X", crc);
    return std::string("  CRC=") + text;
}

}  // namespace quav
