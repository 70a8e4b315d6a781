// Lznt1Compressor.cpp -- greedy LZNT1 encoding for tests.
#include "Lznt1Compressor.h"

// Length bits fall from 12 to 4 as the position grows. Each halving of i-1 from 16 upwards costs
// one bit: i up to 16 gives 12, i = 17 gives 11, i = 4096 gives 4. Only called with i > 0.
static unsigned lengthBitsAt(size_t i)
{
    unsigned bits = 12;
    for (size_t v = i - 1; v >= 16 && bits > 4; v >>= 1)
        --bits;
    return bits;
}

static std::string compressChunk(const unsigned char* data, size_t size)
{
    std::string out;
    size_t i = 0;
    while (i < size) {
        // Each group of up to 8 items starts with a placeholder flag byte, which is filled in once
        // the group is written.
        size_t flagPosition = out.size();
        out += '\0';
        unsigned flags = 0;
        for (int item = 0; item < 8 && i < size; ++item) {
            size_t bestLength = 0;
            size_t bestDisplacement = 0;
            if (i > 0) {
                unsigned bits = lengthBitsAt(i);
                // The displacement gets the other 16-bits bits: at i = 10 (12 bits) matches reach
                // back up to 16 bytes and are up to 4098 long.
                size_t maxDisplacement = size_t(1) << (16 - bits);
                size_t maxLength = (size_t(1) << bits) - 1 + 3;
                size_t start = i > maxDisplacement ? i - maxDisplacement : 0;
                // Every earlier position in range is tried. A match may run past i into the bytes
                // being encoded, which lets repeated runs be coded. Strict ">" keeps the farthest
                // of equal-length matches.
                for (size_t from = start; from < i; ++from) {
                    size_t length = 0;
                    while (length < maxLength && i + length < size &&
                           data[from + length] == data[i + length])
                        ++length;
                    if (length > bestLength) {
                        bestLength = length;
                        bestDisplacement = i - from;
                    }
                }
            }
            // Matches shorter than 3 bytes are written as single literal bytes.
            if (bestLength >= 3) {
                unsigned bits = lengthBitsAt(i);
                // At bits 12, displacement 5 and length 7 give (4 << 12) | 4 = 0x4004, stored low
                // byte first as 04 40.
                unsigned token = unsigned((bestDisplacement - 1) << bits | (bestLength - 3));
                out += char(token & 0xFF);
                out += char(token >> 8);
                flags |= 1u << item;
                i += bestLength;
            } else {
                out += char(data[i]);
                ++i;
            }
        }
        out[flagPosition] = char(flags);
    }
    return out;
}

std::string lznt1Compress(const std::string& data)
{
    std::string out;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // Input is cut into 4096-byte chunks, the last one shorter. Empty input gives empty output.
    for (size_t start = 0; start < data.size(); start += 4096) {
        size_t size = data.size() - start < 4096 ? data.size() - start : 4096;
        std::string chunk = compressChunk(bytes + start, size);
        unsigned header;
        if (chunk.size() < size) {
            // The low 12 bits hold the data length minus one. 0xB000 marks a compressed chunk and
            // 0x3000 a stored one, so 100 compressed bytes give 0xB063 and a full stored chunk
            // gives 0x3FFF.
            header = 0xB000 | unsigned(chunk.size() - 1);
        } else {
            chunk = data.substr(start, size);
            header = 0x3000 | unsigned(size - 1);
        }
        out += char(header & 0xFF);
        out += char(header >> 8);
        out += chunk;
    }
    return out;
}
