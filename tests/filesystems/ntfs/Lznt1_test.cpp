// LZNT1: hand-made chunks for literals, overlapping copies and the split of
// back-references by position; damaged chunks; round trips through the
// test encoder; and mutated units, which must never be read or written past.
#include "filesystems/ntfs/Lznt1.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "support/Lznt1Compressor.h"
#include "filesystems/ntfs/NtfsCodes.h"

namespace {

// What lznt1DecompressChunk left behind: the bytes it wrote, its error code (0 when the chunk was
// accepted) and the input position it advanced to.
struct ChunkResult
{
    std::string output;
    int error;
    size_t position;
};

// Decodes one chunk from position 0 into room output bytes. The input is copied into a vector of
// its exact size, so a read past its end leaves the heap buffer, and the output string keeps only
// the got bytes the call reports, so bytes past them never enter a comparison.
ChunkResult decodeChunk(const std::vector<unsigned char>& input, size_t room = 4096)
{
    std::vector<unsigned char> exact(input);
    std::vector<unsigned char> output(room);
    size_t position = 0;
    int error = 0;
    size_t got = lznt1DecompressChunk(exact.data(), exact.size(), position, output.data(), room,
                                      &error);
    return { std::string(output.begin(), output.begin() + got), error, position };
}

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// A compressed chunk from its data bytes (flag bytes included).
std::vector<unsigned char> compressedChunk(const std::vector<unsigned char>& data)
{
    std::vector<unsigned char> chunk;
    // The two-byte little-endian header: 0xB000 marks a compressed chunk and the low 12 bits hold
    // the data length minus one, so five data bytes give 0xB004, as in the literal test; data must
    // not be empty.
    unsigned header = 0xB000 | unsigned(data.size() - 1);
    chunk.push_back((unsigned char)header);
    chunk.push_back((unsigned char)(header >> 8));
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

// Repeating A to Z, so a copy from the wrong displacement shows up as different letters.
std::string letters(size_t n)
{
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += char('A' + i % 26);
    return text;
}

// The literals of text then, when withToken, one back-reference token:
// groups of a flag byte and eight items.
std::vector<unsigned char> items(const std::string& text, bool withToken = false,
                                 unsigned token = 0)
{
    std::vector<unsigned char> data;
    size_t count = text.size() + (withToken ? 1 : 0);
    size_t flags = 0;
    for (size_t i = 0; i < count; ++i) {
        // Every eighth item opens a new group with a zero flag byte, and flags remembers where
        // that byte lies so a later token can set its bit; "ab" with a token gives {0x04, 'a',
        // 'b', low, high}, the shape used in the overlap test.
        if (i % 8 == 0) {
            flags = data.size();
            data.push_back(0);
        }
        if (i < text.size()) {
            data.push_back((unsigned char)text[i]);
        } else {
            // A set bit i % 8 marks item i as a two-byte little-endian token instead of a literal
            // byte.
            data[flags] |= (unsigned char)(1u << (i % 8));
            data.push_back((unsigned char)token);
            data.push_back((unsigned char)(token >> 8));
        }
    }
    return data;
}

} // namespace

TEST(Lznt1Chunk, LiteralsCountTheFlagByte)
{
    // Header 0x04 counts five data bytes, the flag byte and four literals, so the position ends at
    // 2 + 5 = 7; with 0x03 only three literals fit, and 'D' is left unread at position 6.
    ChunkResult four = decodeChunk({ 0x04, 0xB0, 0x00, 0x41, 0x42, 0x43, 0x44 });
    EXPECT_EQ(0, four.error);
    EXPECT_EQ("ABCD", four.output);
    EXPECT_EQ(7u, four.position);
    ChunkResult three = decodeChunk({ 0x03, 0xB0, 0x00, 0x41, 0x42, 0x43, 0x44 });
    EXPECT_EQ(0, three.error);
    EXPECT_EQ("ABC", three.output);
    EXPECT_EQ(6u, three.position);
}

TEST(Lznt1Chunk, PlainChunksAndTheEndHeader)
{
    // High byte 0x30 instead of 0xB0 stores the bytes as they are: length field 2 means three
    // bytes.
    ChunkResult plain = decodeChunk({ 0x02, 0x30, 'x', 'y', 'z' });
    EXPECT_EQ(0, plain.error);
    EXPECT_EQ("xyz", plain.output);
    // A zero header ends the stream: nothing is written and only its two bytes are consumed.
    ChunkResult end = decodeChunk({ 0x00, 0x00, 'x' });
    EXPECT_EQ(0, end.error);
    EXPECT_EQ("", end.output);
    EXPECT_EQ(2u, end.position);
}

TEST(Lznt1Chunk, OverlappingCopiesRepeatBytes)
{
    // 'a', then displacement 1 and length 10 at position 1.
    ChunkResult run = decodeChunk(compressedChunk({ 0x02, 'a', 0x07, 0x00 }));
    EXPECT_EQ(0, run.error);
    EXPECT_EQ(std::string(11, 'a'), run.output);
    // "ab", then displacement 2 and length 5: "ababa".
    ChunkResult pair = decodeChunk(compressedChunk({ 0x04, 'a', 'b', 0x02, 0x10 }));
    EXPECT_EQ(0, pair.error);
    EXPECT_EQ("abababa", pair.output);
}

TEST(Lznt1Chunk, SplitsTokensByOutputPosition)
{
    // The same token 0x8000 read at different positions: with 12 length
    // bits it is displacement 9, with 11 bits displacement 17, and so on.
    static const struct { size_t position; unsigned token; } cases[] = {
        { 16, 0xF000 },     // i - 1 = 15: 12 bits, displacement 16
        { 17, 0x8000 },     // i - 1 = 16: 11 bits, displacement 17 (9 with 12 bits)
        { 17, 0x0FFF },     // 11 bits: displacement 2, length 2050
        { 32, 0xF800 },     // i - 1 = 31: still 11 bits, displacement 32
        { 33, 0x8000 },     // i - 1 = 32: 10 bits, displacement 33
        { 2048, 0x7FF0 },   // i - 1 = 2047: 5 bits, displacement 1024
        { 2049, 0x7FF0 },   // i - 1 = 2048: 4 bits, displacement 2048
        { 2049, 0xFFF0 },   // 4 bits: displacement 4096, before the chunk
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        std::string prefix = letters(c.position);
        std::vector<unsigned char> data = items(prefix, true, c.token);
        ChunkResult result = decodeChunk(compressedChunk(data));
        // The length bits the decoder should use: 12, less one for each halving of position - 1
        // while it is 16 or more. Position 17 gives v = 16 and 11 bits; position 2049 walks from
        // 2048 down to 16 in eight halvings and ends at 4 bits.
        unsigned bits = 12;
        for (size_t v = c.position - 1; v >= 16; v >>= 1)
            --bits;
        // The high bits plus one give the displacement and the low bits plus three the length;
        // 0xF000 at position 16 gives 16 and 3.
        size_t displacement = (c.token >> bits) + 1;
        size_t length = (c.token & ((1u << bits) - 1)) + 3;
        // A displacement beyond the bytes already written, such as 4096 at position 2049, reaches
        // before the chunk and must be refused.
        if (displacement > c.position) {
            EXPECT_EQ(kNtfsCompressedContent, result.error);
            continue;
        }
        EXPECT_EQ(0, result.error);
        std::string expected = prefix;
        // Built one byte at a time, so a displacement shorter than the length repeats bytes as the
        // decoder must.
        for (size_t k = 0; k < length; ++k)
            expected += expected[expected.size() - displacement];
        EXPECT_EQ(expected, result.output);
    }
}

TEST(Lznt1Chunk, RefusesDamagedChunks)
{
    static const struct {
        const char* reason;
        std::vector<unsigned char> input;
        int error;
    } cases[] = {
        { "header cut", { 0x04 }, kNtfsCompressedSize },
        { "first item a back-reference", { 0x02, 0xB0, 0x01, 0x00, 0x00 }, kNtfsCompressedSize },
        { "token cut by the chunk end", { 0x02, 0xB0, 0x02, 'a', 0x00, 0x00 }, kNtfsCompressedSize },
        { "data cut by the input end", { 0x10, 0xB0, 0x00, 'a', 'b' }, kNtfsCompressedSize },
        { "plain data cut by the input end", { 0x10, 0x30, 'a', 'b' }, kNtfsCompressedSize },
        { "displacement before the chunk", { 0x03, 0xB0, 0x02, 'a', 0x00, 0x10 }, kNtfsCompressedContent },
        { "copy past 4096 bytes", { 0x03, 0xB0, 0x02, 'a', 0xFD, 0x0F }, kNtfsCompressedContent },
        { "data left after 4096 bytes", { 0x04, 0xB0, 0x02, 'a', 0xFC, 0x0F, 'b' }, kNtfsInflatedSize },
    };
    // Cut headers, tokens and data give kNtfsCompressedSize; token 0x1000 at position 1 asks for
    // displacement 2, and 0x0FFD asks for 4096 bytes after the first, one past the chunk's 4096,
    // both kNtfsCompressedContent; header 0x04 leaves 'b' after a full 4096 bytes,
    // kNtfsInflatedSize.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(c.error, decodeChunk(c.input).error);
    }
    // A copy that ends exactly at 4096 bytes is whole.
    ChunkResult full = decodeChunk({ 0x03, 0xB0, 0x02, 'a', 0xFC, 0x0F });
    EXPECT_EQ(0, full.error);
    EXPECT_EQ(std::string(4096, 'a'), full.output);
}

TEST(Lznt1Chunk, StopsAtTheOutputRoom)
{
    // With less room than the chunk yields, decoding stops at the room without an error, for
    // copies, literals and plain chunks alike.
    ChunkResult cut = decodeChunk({ 0x03, 0xB0, 0x02, 'a', 0xFC, 0x0F }, 100);
    EXPECT_EQ(0, cut.error);
    EXPECT_EQ(std::string(100, 'a'), cut.output);
    ChunkResult literals = decodeChunk({ 0x04, 0xB0, 0x00, 0x41, 0x42, 0x43, 0x44 }, 2);
    EXPECT_EQ("AB", literals.output);
    ChunkResult plain = decodeChunk({ 0x02, 0x30, 'x', 'y', 'z' }, 1);
    EXPECT_EQ("x", plain.output);
}

TEST(Lznt1Unit, GivesExactlyTheExpectedBytes)
{
    std::string data(4096, 'q');
    // The two zero bytes after the encoder's output form the end header.
    std::string packed = lznt1Compress(data) + std::string(2, '\0');
    std::vector<unsigned char> input = bytesOf(packed);
    std::vector<unsigned char> output(8192);
    // Only 4096 bytes come out, so asking for 8192 is refused with kNtfsInflatedSize: the unit
    // must yield exactly the expected size. An empty input with nothing expected succeeds.
    EXPECT_EQ(kNtfsInflatedSize, lznt1Decompress(input.size(), input.data(), 8192, output.data()));
    EXPECT_EQ(0, lznt1Decompress(input.size(), input.data(), 4096, output.data()));
    EXPECT_EQ(0, lznt1Decompress(0, nullptr, 0, output.data()));
    // A short last unit: the room, not the chunk, ends the output.
    std::vector<unsigned char> small(1000);
    EXPECT_EQ(0, lznt1Decompress(input.size(), input.data(), 1000, small.data()));
    EXPECT_EQ(std::string(1000, 'q'), std::string(small.begin(), small.end()));
}

TEST(Lznt1Unit, RoundTripsThroughTheEncoder)
{
    std::mt19937 random(11);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Sizes from 1 to 20000 bytes span several 4096-byte chunks; copies from earlier in data
        // give the encoder matches, and the alphabet grows with the round, from one letter to 26.
        size_t size = 1 + random() % 20000;
        std::string data;
        while (data.size() < size) {
            if (!data.empty() && random() % 2) {
                size_t from = random() % data.size();
                size_t length = 1 + random() % 300;
                // from + k may reach bytes this copy has just added, which makes overlapping
                // repeats; it always stays below data.size().
                for (size_t k = 0; k < length && data.size() < size; ++k)
                    data += data[from + k];
            } else {
                data += char('a' + random() % (1 + round % 26));
            }
        }
        std::vector<unsigned char> input = bytesOf(lznt1Compress(data));
        std::vector<unsigned char> output(size);
        ASSERT_EQ(0, lznt1Decompress(input.size(), input.data(), size, output.data()));
        ASSERT_EQ(data, std::string(output.begin(), output.end()));
    }
}

TEST(Lznt1Unit, SurvivesMutatedUnits)
{
    std::mt19937 random(5);
    std::string data;
    for (int i = 0; i < 9000; ++i)
        data += char("abcabcabd xyz"[random() % 13]);
    std::string packed = lznt1Compress(data);
    for (int round = 0; round < 2000; ++round) {
        std::vector<unsigned char> input = bytesOf(packed);
        // One to four bytes are changed by a nonzero mask, one round in three also cuts the input
        // short, possibly to nothing, and the expected size is random too, up to 12000.
        int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f)
            input[random() % input.size()] ^= (unsigned char)(1 + random() % 255);
        if (random() % 3 == 0)
            input.resize(random() % input.size());
        size_t expected = 1 + random() % 12000;
        std::vector<unsigned char> output(expected);
        int error = lznt1Decompress(input.size(), input.data(), expected, output.data());
        // The decoder may refuse, but must stay within its buffers, and any error it gives must
        // lie in the numeric range from kNtfsCompressedSize to kNtfsCompressedContent.
        EXPECT_TRUE(error == 0 || (error >= kNtfsCompressedSize && error <= kNtfsCompressedContent))
            << error;
    }
}
