#include "stream_parser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "checksum/crc16.h"

namespace quav::sim {

namespace {

constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr unsigned kTrailerLength = 128;

struct Signature {
    std::string_view text;
    ItemKind kind;
};

// The fixed start of each command; once one is complete the command is taken
// as recognised, and what follows is held to that command's form.
constexpr std::array<Signature, 5> kSignatures{{
    {"~O\r\nKORVA_FW_MARK_STRING,\r\nD0,", ItemKind::Firmware},
    {"~~INTERNALCOMMANDU,UPDATADLMODE,", ItemKind::DlFirmware},
    {"~H,TTF,", ItemKind::Font},
    {"^default\r\n", ItemKind::Init},
    {"~~INTERNALCOMMANDCA\r\n", ItemKind::ChangeMode},
}};

// After the size: the firmware mark command's CR LF and the two CR that
// follow it; the DL-mode command's single CR.
constexpr std::string_view kFirmwareTerminator = "\r\n\r\r";
constexpr std::string_view kDlTerminator = "\r";

bool IsLineEnd(std::uint8_t b)
{
    return b == kCR || b == kLF;
}
bool MayStartCommand(std::uint8_t b)
{
    return b == '~' || b == '^';
}
bool IsDigit(std::uint8_t b)
{
    return b >= '0' && b <= '9';
}
bool IsControl(std::uint8_t b)
{
    return b < 0x20 || b == 0x7F;
}

// Bytes of a command line as a report can show them.
std::string Shown(std::string_view bytes)
{
    std::string shown;
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == kCR) {
            shown += "\\r";
        } else if (c == kLF) {
            shown += "\\n";
        } else if (IsControl(c)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += ch;
        }
    }
    return shown;
}

}  // namespace

StreamParser::StreamParser(Sink sink) : sink_(std::move(sink)) {}

void StreamParser::Feed(std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t used = FeedBulk(p, left);
        if (used > 0) {
            p += used;
            left -= used;
            continue;
        }
        Push(*p);
        ++p;
        --left;
    }
}

// Payloads and plain raw bytes go through in runs; everything else a byte at
// a time.
std::size_t StreamParser::FeedBulk(const std::uint8_t* data, std::size_t count)
{
    switch (state_) {
    case State::Image: {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, count));
        crc_ = Crc16Update(crc_, std::span<const std::uint8_t>(data, n));
        item_.received += n;
        remaining_ -= n;
        if (remaining_ == 0)
            EndPayload();
        return n;
    }
    case State::FontData: {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, count));
        item_.received += n;
        remaining_ -= n;
        if (remaining_ == 0)
            EndPayload();
        return n;
    }
    case State::Between: {
        if (!match_.empty())
            return 0;
        std::size_t n = 0;
        while (n < count && !IsLineEnd(data[n]) && !MayStartCommand(data[n]))
            ++n;
        if (n > 0)
            AddRaw(n);
        return n;
    }
    default:
        return 0;
    }
}

void StreamParser::Push(std::uint8_t byte)
{
    switch (state_) {
    case State::Between:
        PushBetween(byte);
        break;
    case State::Digits:
        PushDigit(byte);
        break;
    case State::Terminator:
        PushTerminator(byte);
        break;
    case State::FontHeader:
        PushFontHeader(byte);
        break;
    case State::Crc:
        PushCrc(byte);
        break;
    case State::Trailer:
        PushTrailer(byte);
        break;
    case State::Image:
    case State::FontData:
        FeedBulk(&byte, 1);
        break;
    }
}

// CR/LF bytes between items separate them and are no one's data; inside a raw
// run they belong to it unless a command follows them.
void StreamParser::AddRaw(std::uint64_t count)
{
    if (raw_ > 0)
        raw_ += crlf_;
    crlf_ = 0;
    raw_ += count;
}

void StreamParser::PushBetween(std::uint8_t byte)
{
    if (match_.empty()) {
        if (IsLineEnd(byte)) {
            ++crlf_;
            return;
        }
        if (!MayStartCommand(byte)) {
            AddRaw(1);
            return;
        }
    }
    match_.push_back(static_cast<char>(byte));
    bool viable = false;
    for (const Signature& sig : kSignatures) {
        if (match_ == sig.text) {
            StartCommand(sig.kind);
            return;
        }
        if (sig.text.starts_with(match_))
            viable = true;
    }
    if (!viable || finishing_)
        GiveUpMatch();
}

// The bytes held as a possible command are no command after all: the first
// is raw data and the rest is read again, since a command may start inside.
void StreamParser::GiveUpMatch()
{
    const std::string held = std::exchange(match_, {});
    AddRaw(1);
    for (std::size_t i = 1; i < held.size(); ++i)
        Push(static_cast<std::uint8_t>(held[i]));
}

void StreamParser::StartCommand(ItemKind kind)
{
    if (raw_ > 0) {
        Item raw;
        raw.kind = ItemKind::Raw;
        raw.size = raw.received = raw_;
        raw_ = 0;
        sink_(raw);
    }
    item_ = Item{};
    item_.kind = kind;
    item_.preamble = crlf_;
    crlf_ = 0;
    match_.clear();
    switch (kind) {
    case ItemKind::Firmware:
    case ItemKind::DlFirmware:
        digits_ = 0;
        terminator_ = kind == ItemKind::Firmware ? kFirmwareTerminator : kDlTerminator;
        state_ = State::Digits;
        break;
    case ItemKind::Font:
        header_.clear();
        state_ = State::FontHeader;
        break;
    default:
        Emit();
        break;
    }
}

void StreamParser::PushDigit(std::uint8_t byte)
{
    if (IsDigit(byte) && digits_ < 10) {
        item_.size = item_.size * 10 + (byte - '0');
        ++digits_;
        return;
    }
    if (digits_ == 0) {
        Reject("no size after the command");
    } else if (IsDigit(byte) || item_.size > kMaxSize) {
        Reject("size out of range");
    } else {
        state_ = State::Terminator;
        terminatorPos_ = 0;
        PushTerminator(byte);
        return;
    }
    Push(byte);
}

void StreamParser::PushTerminator(std::uint8_t byte)
{
    if (byte != static_cast<std::uint8_t>(terminator_[terminatorPos_])) {
        Reject(item_.kind == ItemKind::Firmware ? "command not followed by CR LF and two CR"
                                                : "command not ended by CR");
        Push(byte);
        return;
    }
    if (++terminatorPos_ == terminator_.size())
        BeginPayload();
}

void StreamParser::PushFontHeader(std::uint8_t byte)
{
    if (byte == kCR) {
        FinishFontHeader();
        return;
    }
    if (header_.size() == kMaxFontHeader) {
        Reject("font command without its closing CR");
        Push(byte);
        return;
    }
    header_.push_back(static_cast<char>(byte));
}

// "<letter><name>,<size>": the name may hold commas, so the size is what
// follows the last one.
void StreamParser::FinishFontHeader()
{
    if (header_.empty()) {
        Reject("font command without a font letter");
        return;
    }
    item_.letter = header_[0];
    const std::string_view rest = std::string_view(header_).substr(1);
    const std::size_t comma = rest.rfind(',');
    if (comma == std::string_view::npos) {
        item_.name = rest;
        Reject("font command without a size");
        return;
    }
    item_.name = rest.substr(0, comma);
    // The printer ends a command line at a control character: such a letter
    // or name is no font command it could read.
    if (IsControl(static_cast<std::uint8_t>(item_.letter))) {
        Reject("font letter is the control character " + Shown(std::string(1, item_.letter)));
        return;
    }
    if (const auto control = std::find_if(item_.name.begin(), item_.name.end(),
                                          [](char c) { return IsControl(static_cast<std::uint8_t>(c)); });
        control != item_.name.end()) {
        Reject("font name holds the control character " + Shown(std::string(1, *control)));
        return;
    }
    const std::string_view digits = rest.substr(comma + 1);
    std::uint64_t size = 0;
    const bool number = !digits.empty() && digits.size() <= 10 && std::all_of(digits.begin(), digits.end(), [](char c) {
        return IsDigit(static_cast<std::uint8_t>(c));
    });
    if (number) {
        for (char c : digits)
            size = size * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (!number || size > kMaxSize) {
        Reject("font size is not a number");
        return;
    }
    item_.size = size;
    BeginPayload();
}

void StreamParser::BeginPayload()
{
    remaining_ = item_.size;
    crc_ = kCrcStart;
    if (item_.kind == ItemKind::DlFirmware && item_.size > kDlModeLimit)
        item_.error = "DL-mode image larger than 131072 bytes";
    if (remaining_ == 0) {
        EndPayload();
        return;
    }
    state_ = item_.kind == ItemKind::Font ? State::FontData : State::Image;
}

void StreamParser::EndPayload()
{
    if (!item_.HasCrc()) {
        Emit();
        return;
    }
    item_.computedCrc = crc_;
    crcPos_ = 0;
    state_ = State::Crc;
}

// The register comes high byte first.
void StreamParser::PushCrc(std::uint8_t byte)
{
    if (crcPos_ == 0) {
        item_.crc = static_cast<std::uint16_t>(byte << 8);
        crcPos_ = 1;
        return;
    }
    item_.crc = static_cast<std::uint16_t>(item_.crc | byte);
    item_.crcReceived = true;
    state_ = State::Trailer;
}

// A wrong byte ends the trailer there and is read again as what follows, so a
// short or missing trailer does not swallow the next command.
void StreamParser::PushTrailer(std::uint8_t byte)
{
    if (byte != item_.trailerMatched) {
        Emit();
        Push(byte);
        return;
    }
    if (++item_.trailerMatched == kTrailerLength) {
        item_.trailerOk = true;
        Emit();
    }
}

void StreamParser::Reject(std::string reason)
{
    item_.error = std::move(reason);
    Emit();
}

void StreamParser::Emit()
{
    state_ = State::Between;
    const Item done = std::exchange(item_, Item{});
    sink_(done);
}

void StreamParser::EndOfBurst()
{
    if (state_ != State::Between || !match_.empty() || raw_ == 0)
        return;
    AddRaw(0);
    Item raw;
    raw.kind = ItemKind::Raw;
    raw.size = raw.received = raw_;
    raw_ = 0;
    crlf_ = 0;
    sink_(raw);
}

void StreamParser::Finish()
{
    finishing_ = true;
    if (state_ == State::Between && !match_.empty()) {
        // Right after another item or the stream's start, these bytes can only
        // be a command's first; glued to raw data they are the end of it.
        if (raw_ == 0)
            CutInsideSignature();
        else
            GiveUpMatch();
    }
    if (state_ != State::Between) {
        item_.truncated = true;
        if (state_ == State::Digits || state_ == State::Terminator || state_ == State::FontHeader) {
            item_.error = "the stream ends inside the command line";
            item_.lineCut = true;
        }
        Emit();
    }
    if (raw_ > 0) {
        AddRaw(0);
        Item raw;
        raw.kind = ItemKind::Raw;
        raw.size = raw.received = raw_;
        sink_(raw);
    } else if (crlf_ > 0) {
        // The tool sends line ends only right before a command.
        item_.kind = ItemKind::Command;
        item_.preamble = crlf_;
        item_.truncated = item_.lineCut = true;
        item_.error = "the stream ends after " + std::to_string(crlf_) + " line ends that no command follows";
        Emit();
    }
    raw_ = 0;
    crlf_ = 0;
    finishing_ = false;
}

void StreamParser::CutInsideSignature()
{
    std::size_t candidates = 0;
    ItemKind kind = ItemKind::Command;
    for (const Signature& sig : kSignatures) {
        if (sig.text.starts_with(match_)) {
            kind = sig.kind;
            ++candidates;
        }
    }
    item_ = Item{};
    item_.kind = candidates == 1 ? kind : ItemKind::Command;
    item_.preamble = crlf_;
    crlf_ = 0;
    item_.truncated = item_.lineCut = true;
    item_.error = "the stream ends inside the command line, after \"" + Shown(match_) + "\"";
    match_.clear();
    Emit();
}

}  // namespace quav::sim
