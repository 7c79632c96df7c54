#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "sim_item.h"

namespace quav::sim {

// One readable line, e.g. "firmware 70000 bytes CRC=374B ok".
std::string TextLine(const Item& item);

// One JSON object: {"kind": ..., "size": N, ...}.
std::string JsonLine(const Item& item);

// 8-bit text as the tool sends font names (Windows-1252, its default code
// page for them), as UTF-8.
std::string Windows1252ToUtf8(const std::string& text);

// Prints each item as it is reported and keeps the verdict over all of them.
// The lines go through a stream, so that on a Windows console they show as
// the console's own characters.
class ItemReporter {
public:
    // `limit` 0 reports every item; otherwise the items after the first
    // `limit` are ignored.
    ItemReporter(std::ostream& out, bool json, bool flushEachLine, std::uint64_t limit);

    void Report(const Item& item);

    bool Done() const { return limit_ != 0 && count_ >= limit_; }
    bool AllOk() const { return allOk_; }
    std::uint64_t count() const { return count_; }

private:
    std::ostream& out_;
    bool json_;
    bool flush_;
    std::uint64_t limit_;
    std::uint64_t count_ = 0;
    bool allOk_ = true;
};

}  // namespace quav::sim
