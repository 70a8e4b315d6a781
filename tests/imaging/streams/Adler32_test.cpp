// Tests of the Adler-32 of compressed streams against zlib's own, where the
// wide sums are most likely to go wrong: the ends of their 32-byte groups
// and of the runs reduced at once, unaligned starts, bytes that overflow
// soonest, and a value carried from one call to the next.
#include "imaging/streams/Adler32.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

std::vector<uint8_t> randomBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::mt19937 generator(11);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(generator());
    return bytes;
}

}  // namespace

TEST(Adler32, SameValuesAsZlib)
{
    static const size_t kLengths[] = { 0, 1, 31, 63, 64, 65, 95, 96, 5535, 5536, 5552, 5553, 5567,
                                       3 * 5536 + 33, 131072, (1 << 20) + 7 };
    static const uint32_t kStarts[] = { 1, 0xFFF0FFF0u, 0x12345678u };
    const std::vector<uint8_t> random = randomBytes((1 << 20) + 64);
    const std::vector<uint8_t> full(random.size(), 0xFF);
    const std::vector<uint8_t>* const contents[] = { &random, &full };
    for (const std::vector<uint8_t>* data : contents) {
        for (size_t offset : { 0, 1, 13 }) {
            for (size_t length : kLengths) {
                for (uint32_t start : kStarts) {
                    SCOPED_TRACE(testing::Message() << (data == &full ? "0xFF bytes" : "random bytes")
                                                    << ", offset " << offset << ", length " << length
                                                    << ", from " << std::hex << start);
                    const uint8_t* bytes = data->data() + offset;
                    uLong expected = adler32(start, bytes, static_cast<uInt>(length));
                    EXPECT_EQ(expected, adler32Update(start, bytes, length));
                }
            }
        }
    }
}

// A value carried over pieces of any size is the value of the whole.
TEST(Adler32, PiecesGiveTheValueOfTheWhole)
{
    std::vector<uint8_t> data(300000);
    std::mt19937 generator(3);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(generator() % 7 == 0 ? 0xFF : generator());
    uint32_t whole = static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));
    for (size_t piece : { 1, 33, 4096, 70001 }) {
        SCOPED_TRACE(piece);
        uint32_t value = 1;
        for (size_t done = 0; done < data.size(); done += piece)
            value = adler32Update(value, data.data() + done, std::min(piece, data.size() - done));
        EXPECT_EQ(whole, value);
    }
}
