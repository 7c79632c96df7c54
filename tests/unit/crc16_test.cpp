/*
 * Checks Crc16Update and its two lookup tables against known values and against plain bit-by-bit
 * calculations. The register is passed in and returned, so data can be fed in pieces and a run can
 * start from any value. It holds the two bytes of the conventional CRC exchanged, which is why the
 * bitwise references swap bytes before comparing. Block calls must agree with single-byte calls at
 * many lengths and starts.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "checksum/crc16.h"

namespace quav {
namespace {

std::uint16_t CrcOf(const std::vector<std::uint8_t>& data)
{
    return Crc16Update(kCrcStart, std::span(data));
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(Crc16, CheckValues)
{
    struct Case {
        std::vector<std::uint8_t> data;
        std::uint16_t expected;
    };
    // Empty input leaves the start value 0xFFFF untouched. For "123456789" the conventional
    // register ends at 0x4B37, so 0x374B is expected here.
    const Case cases[] = {
        {{}, 0xFFFF},
        {Bytes("123456789"), 0x374B},
        {Bytes("abc"), 0x4957},
        {{0x00}, 0xBF40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrcOf(c.data), c.expected) << c.data.size() << " bytes";
}

TEST(Crc16, TablesMatchTheReflectedPolynomial)
{
    for (int i = 0; i < 256; ++i) {
        std::uint16_t t = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            t = (t & 1) ? static_cast<std::uint16_t>((t >> 1) ^ 0xA001) : static_cast<std::uint16_t>(t >> 1);
        // The Hi table holds the low byte of the conventional entry, because of the exchange.
        // Entry 1 works out to 0xC0C1, so CrcTableHi[1] is 0xC1 and CrcTableLo[1] is 0xC0.
        EXPECT_EQ(CrcTableHi[i], t & 0xFF) << i;
        EXPECT_EQ(CrcTableLo[i], t >> 8) << i;
    }
}

TEST(Crc16, HighBytesAreUnsignedAndChunkingDoesNotMatter)
{
    std::vector<std::uint8_t> data;
    // Values stay within 0x80 to 0xFF, where a byte read as signed would turn negative and spoil
    // the table index; i = 1 gives 0xA5.
    for (int i = 0; i < 1000; ++i)
        data.push_back(static_cast<std::uint8_t>(0x80 + (i * 37) % 128));
    std::uint16_t bytewise = kCrcStart;
    for (auto b : data)
        bytewise = Crc16Update(bytewise, b);
    std::uint16_t chunked = Crc16Update(kCrcStart, std::span(data.data(), 300));
    // The second piece must continue from the register the first one returned, not from kCrcStart.
    chunked = Crc16Update(chunked, std::span(data.data() + 300, data.size() - 300));
    EXPECT_EQ(bytewise, chunked);
    // Reference computed bit by bit on the conventional register, then swapped.
    std::uint16_t m = 0xFFFF;
    for (auto b : data) {
        m ^= b;
        for (int bit = 0; bit < 8; ++bit)
            m = (m & 1) ? static_cast<std::uint16_t>((m >> 1) ^ 0xA001) : static_cast<std::uint16_t>(m >> 1);
    }
    EXPECT_EQ(bytewise, static_cast<std::uint16_t>((m << 8) | (m >> 8)));
}

TEST(Crc16, BlocksOfAnyLengthAndStartMatchTheByteStep)
{
    std::vector<std::uint8_t> data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 151 + 17);
    for (std::size_t start : {0u, 1u, 3u, 7u})
        for (std::size_t length = 0; length < 40; ++length) {
            std::uint16_t bytewise = 0x1234;
            for (std::size_t i = start; i < start + length; ++i)
                bytewise = Crc16Update(bytewise, data[i]);
            EXPECT_EQ(Crc16Update(0x1234, std::span(data.data() + start, length)), bytewise) << start << "+" << length;
        }
}

// The CRC as it is defined, a bit at a time on the conventional register,
// which holds the value with its bytes exchanged: nothing shared with the
// tables under test.
std::uint16_t BitwiseUpdate(std::uint16_t reg, const std::uint8_t* data, std::size_t count)
{
    // 0x1234 becomes 0x3412 here and the return exchanges the bytes back, so callers use the same
    // form as with Crc16Update.
    std::uint16_t m = static_cast<std::uint16_t>((reg << 8) | (reg >> 8));
    for (std::size_t i = 0; i < count; ++i) {
        m ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            m = (m & 1) ? static_cast<std::uint16_t>((m >> 1) ^ 0xA001) : static_cast<std::uint16_t>(m >> 1);
    }
    return static_cast<std::uint16_t>((m << 8) | (m >> 8));
}

// Blocks straddling every width the wide step takes, at unaligned starts and
// from any register, as packages and tails of a send split an image.
TEST(Crc16, RandomBlocksMatchTheBitwiseDefinition)
{
    std::mt19937 random(20270103);
    // The largest start, 63, plus the longest block, 4096, ends at 4159, inside the 4160 bytes.
    std::vector<std::uint8_t> data(4096 + 64);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(random());
    std::uniform_int_distribution<std::size_t> offsets(0, 63);
    std::uniform_int_distribution<std::size_t> lengths(0, 4096);
    for (int round = 0; round < 500; ++round) {
        const std::size_t start = offsets(random);
        // The first 100 rounds take lengths 0 to 99 in turn, so short blocks are covered whatever
        // the generator draws.
        const std::size_t length = round < 100 ? static_cast<std::size_t>(round) : lengths(random);
        const auto reg = static_cast<std::uint16_t>(random());
        EXPECT_EQ(Crc16Update(reg, std::span(data.data() + start, length)), BitwiseUpdate(reg, data.data() + start, length))
            << start << "+" << length << " from " << reg;
    }
}

}  // namespace
}  // namespace quav
