// Lznt1.cpp -- LZNT1 chunks and units.
#include "filesystems/ntfs/Lznt1.h"

#include <cstring>

#include "filesystems/ntfs/NtfsCodes.h"

static const size_t kChunkOutput = 4096;

// Bits of a back-reference token that hold the length, at output position
// i of the chunk: 12 while i - 1 is below 16, one fewer for each doubling,
// down to 4 at the end of a chunk. Positions are at least 1 here.
static unsigned lengthBitsAt(size_t i)
{
    unsigned bits = 12;
    for (size_t v = i - 1; v >= 16 && bits > 4; v >>= 1)
        --bits;
    return bits;
}

// The states of the loop: each group starts with a flag byte, whose bits
// from bit 0 upward tell the kind of the next eight items (clear: literal
// byte; set: two-byte back-reference). Every step first checks, in this
// order: chunk bytes left (none ends the chunk), the 4096-byte chunk limit
// (data left after it is damage), the caller's room (full ends quietly).
size_t lznt1DecompressChunk(const unsigned char* input, size_t inputLength, size_t& position,
                            unsigned char* output, size_t outputRoom, int* error)
{
    if (position > inputLength || inputLength - position < 2) {
        *error = kNtfsCompressedSize;
        return 0;
    }
    unsigned header = input[position] | input[position + 1] << 8;
    position += 2;
    if (header == 0)
        return 0;
    size_t chunkLeft = (header & 0xFFF) + 1;
    bool compressed = (header & 0x8000) != 0;
    size_t inputLeft = inputLength - position;
    size_t produced = 0;

    if (!compressed) {
        size_t n = chunkLeft < outputRoom ? chunkLeft : outputRoom;
        if (n > inputLeft) {
            memcpy(output, input + position, inputLeft);
            position += inputLeft;
            *error = kNtfsCompressedSize;
            return inputLeft;
        }
        memcpy(output, input + position, n);
        position += n;
        return n;
    }

    while (chunkLeft != 0) {
        if (produced == kChunkOutput) {
            *error = kNtfsInflatedSize;
            return produced;
        }
        if (produced == outputRoom)
            return produced;
        if (inputLeft == 0) {
            *error = kNtfsCompressedSize;
            return produced;
        }
        unsigned flags = input[position++];
        --inputLeft;
        --chunkLeft;
        for (int item = 0; item < 8 && chunkLeft != 0; ++item, flags >>= 1) {
            if (produced == kChunkOutput) {
                *error = kNtfsInflatedSize;
                return produced;
            }
            if (produced == outputRoom)
                return produced;
            if ((flags & 1) == 0) {
                if (inputLeft == 0) {
                    *error = kNtfsCompressedSize;
                    return produced;
                }
                output[produced++] = input[position++];
                --inputLeft;
                --chunkLeft;
                continue;
            }
            if (produced == 0 || inputLeft < 2 || chunkLeft < 2) {
                *error = kNtfsCompressedSize;
                return produced;
            }
            unsigned token = input[position] | input[position + 1] << 8;
            position += 2;
            inputLeft -= 2;
            chunkLeft -= 2;
            unsigned bits = lengthBitsAt(produced);
            size_t displacement = (token >> bits) + 1;
            size_t length = (token & ((1u << bits) - 1)) + 3;
            if (displacement > produced) {
                *error = kNtfsCompressedContent;
                return produced;
            }
            // Byte by byte: a displacement shorter than the length repeats
            // the bytes this very copy produces.
            for (size_t k = 0; k < length; ++k) {
                if (produced == kChunkOutput) {
                    *error = kNtfsCompressedContent;
                    return produced;
                }
                if (produced == outputRoom)
                    return produced;
                output[produced] = output[produced - displacement];
                ++produced;
            }
        }
    }
    return produced;
}

int lznt1Decompress(size_t inputLength, const unsigned char* input, size_t expectedLength,
                    unsigned char* output)
{
    size_t produced = 0;
    size_t position = 0;
    while (produced < expectedLength) {
        int error = 0;
        size_t got = lznt1DecompressChunk(input, inputLength, position, output + produced,
                                          expectedLength - produced, &error);
        produced += got;
        if (error != 0)
            return error;
        if (got == 0)
            break;
    }
    return produced == expectedLength ? 0 : kNtfsInflatedSize;
}
