// The test printer's stream parser on any bytes: it must not crash, and cutting
// the stream into chunks of any sizes must give the same items as feeding it in
// one piece, since a pipe or a terminal delivers a stream cut anywhere.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "stream_parser.h"

namespace {

using quav::sim::Item;
using quav::sim::StreamParser;

// Chunk sizes from 0 to 63, drawn from the first input byte; 0 feeds an empty
// chunk, which must change nothing either.
class ChunkSizes {
public:
    explicit ChunkSizes(std::uint8_t seed) : state_(seed * 2654435761u + 1) {}
    std::size_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ % 64;
    }

private:
    std::uint32_t state_;
};

std::vector<Item> Parse(std::span<const std::uint8_t> stream, ChunkSizes* chunks)
{
    std::vector<Item> items;
    StreamParser parser([&](const Item& item) { items.push_back(item); });
    if (!chunks) {
        parser.Feed(stream);
    } else {
        std::size_t at = 0;
        while (at < stream.size()) {
            const std::size_t size = std::min(chunks->Next(), stream.size() - at);
            parser.Feed(stream.subspan(at, size));
            at += size;
        }
    }
    parser.Finish();
    return items;
}

void Report(const char* what, const std::vector<Item>& items)
{
    std::fprintf(stderr, "%s: %zu items\n", what, items.size());
    for (const Item& item : items)
        std::fprintf(stderr,
                     "  kind %s size %llu received %llu preamble %llu truncated %d crc %04x/%04x trailer %u%s\n",
                     quav::sim::KindName(item.kind), static_cast<unsigned long long>(item.size),
                     static_cast<unsigned long long>(item.received), static_cast<unsigned long long>(item.preamble),
                     item.truncated, item.crc, item.computedCrc, item.trailerMatched, item.error.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    ChunkSizes chunks(data[0]);
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    const std::vector<Item> whole = Parse(stream, nullptr);
    const std::vector<Item> cut = Parse(stream, &chunks);
    if (cut != whole) {
        Report("in one piece", whole);
        Report("in chunks", cut);
        std::abort();
    }
    return 0;
}
