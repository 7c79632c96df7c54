#pragma once

#include <cstdint>
#include <string>

#include "download/progress_rule.h"

namespace quav {

// The status bar's words for a count of bytes: "1027 Bytes".
std::string ByteCountText(std::uint64_t count);

// The count a download shows after a step: one more than the file's bytes
// handed over, held at the file's size, so that the last step shows the size.
std::uint64_t StepCount(const BytesSent& sent);

// What follows the count once the firmware's CRC-16 went out: "  CRC=374B".
std::string ChecksumText(std::uint16_t crc);

}  // namespace quav
