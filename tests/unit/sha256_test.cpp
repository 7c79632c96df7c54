/*
 * Checks SHA-256 digests against known values, with the text given whole and cut into pieces, then
 * checks that a hash in progress survives being moved and that hashes running side by side do not
 * disturb each other. Text reaches Update as byte spans, Finish ends the hash, and Hex turns its
 * digest into the text compared here.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "checksum/sha256.h"

namespace quav {
namespace {

// Hashes the text in pieces of the given length; 0 means all at once.
std::string HexOf(const std::string& text, std::size_t piece = 0)
{
    Sha256 hash;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // A step of 0 would never end the loop; one past the size makes the first piece the whole
    // text.
    if (piece == 0)
        piece = text.size() + 1;
    // The last piece is whatever remains: 64 bytes in pieces of 7 give nine of 7 and one of 1.
    for (std::size_t at = 0; at < text.size(); at += piece)
        hash.Update(std::span(bytes + at, std::min(piece, text.size() - at)));
    return Sha256::Hex(hash.Finish());
}

// The standard's test vectors, and lengths around the padding's edges, fed
// whole and in awkward pieces.
TEST(Sha256, StandardVectorsInAnyPieces)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    // 55 bytes is the most that fits one 64-byte block with its padding (55 + 1 + 8 = 64); 56
    // spills into a second block, and 64 fills a block so that the padding needs one of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"test", "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {0, 1, 7, 63, 64, 65}) {
            // Leaves out pieces of 1 and 7 for the million-byte text, which would take 1,000,000
            // and 142,858 updates.
            if (c.text.size() > 100000 && piece != 0 && piece < 63)
                continue;
            EXPECT_EQ(HexOf(c.text, piece), c.digest) << c.text.size() << " bytes in pieces of " << piece;
        }
    }
}

// The span only views the string, which must outlive it; a temporary made in a call's argument
// lasts until that call is done.
std::span<const std::uint8_t> Bytes(const std::string& text)
{
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A hash carried elsewhere part of the way (a send keeps it in an optional,
// a job's runner in many threads at once) keeps its own running state.
TEST(Sha256, MovedAndConcurrentHashesKeepTheirState)
{
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    Sha256 first;
    first.Update(Bytes("a"));
    Sha256 moved(std::move(first));
    moved.Update(Bytes("b"));
    Sha256 assigned;
    // State the move assignment has to replace; any of it left behind would change the digest of
    // "abc".
    assigned.Update(Bytes("not this"));
    assigned = std::move(moved);
    assigned.Update(Bytes("c"));
    EXPECT_EQ(Sha256::Hex(assigned.Finish()), abc);

    const std::string text(300000, 'q');
    const std::string expected = HexOf(text);
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    // Every thread writes its own element of a vector sized beforehand, so no lock is needed. The
    // index is captured by value because the loop goes on changing it, and it also gives each
    // thread a different piece length, 4093 to 4096.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = HexOf(text, 4093 + i); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace quav
