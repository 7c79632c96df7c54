#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sim_item.h"

namespace quav::sim {

// Reads the printer's byte stream as it arrives, in chunks of any size, and
// hands each item to the sink the moment it is complete. Feeding a stream in
// one piece or byte by byte gives the same items. Nothing of the payloads is
// kept: memory stays small whatever the stream's length.
class StreamParser {
public:
    using Sink = std::function<void(const Item&)>;

    explicit StreamParser(Sink sink);

    void Feed(std::span<const std::uint8_t> bytes);

    // The stream has ended: an item still open is reported as truncated, and
    // so is a command line cut off before its end, even before it could be
    // told which one it is; a raw run in progress is reported. The parser is
    // then ready for a new stream.
    void Finish();

    // The sender closed the connection. Raw data waiting for whatever comes
    // next is reported now, so a binary file shows up when it has arrived;
    // anything else in progress goes on with the next connection.
    void EndOfBurst();

    // The largest declared size a command may carry (the tool counts in 32 bits).
    static constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;
    static constexpr std::uint64_t kDlModeLimit = 131072;
    // A font command line longer than this is taken as broken.
    static constexpr std::size_t kMaxFontHeader = 4096;

private:
    enum class State { Between, Digits, Terminator, FontHeader, Image, Crc, Trailer, FontData };

    void Push(std::uint8_t byte);
    void PushBetween(std::uint8_t byte);
    void PushDigit(std::uint8_t byte);
    void PushTerminator(std::uint8_t byte);
    void PushFontHeader(std::uint8_t byte);
    void PushCrc(std::uint8_t byte);
    void PushTrailer(std::uint8_t byte);
    std::size_t FeedBulk(const std::uint8_t* data, std::size_t count);

    void AddRaw(std::uint64_t count);
    void GiveUpMatch();
    void CutInsideSignature();
    void StartCommand(ItemKind kind);
    void FinishFontHeader();
    void BeginPayload();
    void EndPayload();
    void Reject(std::string reason);
    void Emit();

    Sink sink_;
    State state_ = State::Between;
    bool finishing_ = false;

    // Between items: a raw run in progress, the CR/LF bytes since its last
    // other byte, and bytes that may be the start of a command.
    std::uint64_t raw_ = 0;
    std::uint64_t crlf_ = 0;
    std::string match_;

    // The item being read.
    Item item_;
    unsigned digits_ = 0;
    std::string_view terminator_;
    std::size_t terminatorPos_ = 0;
    std::string header_;
    std::uint64_t remaining_ = 0;
    std::uint16_t crc_ = 0;
    unsigned crcPos_ = 0;
};

}  // namespace quav::sim
