#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/address_range.h"

namespace quav {

// How far a scan has come, told a few times a second while it runs.
struct ScanProgress {
    std::uint64_t total = 0;  // addresses in the range
    std::uint64_t tried = 0;  // of them, those with an outcome
    std::uint64_t found = 0;  // of those, the ones that accepted
    std::size_t inFlight = 0;
};

struct ScanOptions {
    std::uint16_t port = 0;
    // Each address is given this long from the start of its own connect. At
    // most `window` connects go on at once, so a range of silent addresses
    // takes up to WavesOf(count) time-outs in all.
    std::chrono::milliseconds timeout{10000};
    std::size_t window = 0;  // 0: ScanWindow()
    std::function<bool()> keepGoing;                     // false stops the scan
    std::function<void(const ScanProgress&)> onProgress;  // may be empty
};

struct ScanResult {
    std::vector<std::uint32_t> accepted;  // in address order
    std::uint64_t tried = 0;
    std::uint64_t refused = 0;
    std::uint64_t silent = 0;  // no answer within the time-out
    std::uint64_t failed = 0;  // unreachable, or the system would give no socket
    bool cancelled = false;
    std::string failure;  // the first failure's words, for a person
};

// Connects at most this many at once: 512, fewer when the open-file limit
// leaves less room (keeping some for everything else the program holds).
std::size_t ScanWindow();

// How many time-outs a scan of `count` silent addresses may take with `window` at once.
std::uint64_t WavesOf(std::uint64_t count, std::size_t window);

// Tries a TCP connection to every address of the range at `options.port`,
// many at once; one that comes up is closed at once with a reset, before a
// byte is sent, so that a printer takes it for no job at all.
ScanResult ScanRange(const AddressRange& range, const ScanOptions& options);

}  // namespace quav
