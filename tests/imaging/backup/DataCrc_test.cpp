// The CRC of backup data: the folding path must give zlib's values for
// every length and start, and continue across pieces as one run does.
#include "imaging/backup/DataCrc.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Repeatable test bytes from a linear congruential step on a 32-bit state. Each byte takes bits 23
// to 30 of the state.
std::vector<unsigned char> pseudoRandomBytes(size_t count)
{
    std::vector<unsigned char> bytes(count);
    uint32_t state = 0x12345678;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<unsigned char>(state >> 23);
    }
    return bytes;
}

// Both the folding path and the bytewise path, started at 0, must give the standard CRC-32 values;
// empty input gives 0.
TEST(DataCrc, KnownInputsGiveTheStandardValues)
{
    struct Case {
        const char* text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dataCrcUpdate(0, c.text, strlen(c.text)), c.crc) << c.text;
        EXPECT_EQ(dataCrcUpdateBytewise(0, c.text, strlen(c.text)), c.crc) << c.text;
    }
}

TEST(DataCrc, EveryLengthAndStartGivesTheBytewiseValue)
{
    std::vector<unsigned char> bytes = pseudoRandomBytes(1200);
    const uint32_t starts[] = {0u, 0xFFFFFFFFu, 0x89ABCDEFu};
    // Offsets 0 to 15 shift the start alignment, and lengths run from 0 to 1100. Three start
    // values include nonzero running CRCs, and the bytewise path is the reference for all of them.
    for (uint32_t start : starts)
        for (size_t offset = 0; offset < 16; ++offset)
            for (size_t length = 0; length + offset <= 1100; ++length)
                ASSERT_EQ(dataCrcUpdate(start, bytes.data() + offset, length),
                          dataCrcUpdateBytewise(start, bytes.data() + offset, length))
                    << "start " << start << " offset " << offset << " length " << length;
}

TEST(DataCrc, UniformBytesGiveTheBytewiseValue)
{
    // Zeros and ones fold to lanes the carries of a wrong constant would show in;
    // from 256 bytes on, the wide lanes hand over to the narrow ones.
    for (unsigned char fill : {0x00, 0xFF, 0x80, 0x01}) {
        std::vector<unsigned char> bytes(4096 + 7, fill);
        for (size_t length : {64u, 65u, 127u, 128u, 255u, 256u, 320u, 511u, 512u, 4096u, 4103u})
            EXPECT_EQ(dataCrcUpdate(0, bytes.data(), length),
                      dataCrcUpdateBytewise(0, bytes.data(), length))
                << "fill " << int(fill) << " length " << length;
    }
}

TEST(DataCrc, PiecesContinueAsOneRun)
{
    // Just over 3 MiB, so 1 MiB pieces leave a 333-byte tail.
    std::vector<unsigned char> bytes = pseudoRandomBytes(3 * 1048576 + 333);
    uint32_t whole = dataCrcUpdateBytewise(0, bytes.data(), bytes.size());
    EXPECT_EQ(dataCrcUpdate(0, bytes.data(), bytes.size()), whole);
    const size_t pieces[] = {1, 63, 64, 65, 1000, 4096, 1048576};
    for (size_t piece : pieces) {
        uint32_t crc = 0;
        // Passing the previous result back in as the start must continue the run. The piece sizes
        // include 1, sizes around 64, and sizes that split the data unevenly.
        for (size_t done = 0; done < bytes.size(); done += piece) {
            // The last piece takes only what is left, for example 333 bytes with 1 MiB pieces.
            size_t n = bytes.size() - done < piece ? bytes.size() - done : piece;
            crc = dataCrcUpdate(crc, bytes.data() + done, n);
        }
        EXPECT_EQ(crc, whole) << "piece " << piece;
    }
}

}  // namespace
