// Ext2DirHash.cpp -- directory name hashes.
#include "filesystems/ext2/Ext2DirHash.h"

#include <cstring>

namespace {

const uint32_t kDefaultSeed[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
const uint32_t kTeaDelta = 0x9E3779B9;

// When unsignedChars is false, bytes of 0x80 and above are sign-extended: 0xE9 gives 0xFFFFFFE9,
// not 0xE9, so a name with such bytes hashes differently in the two modes.
inline uint32_t charValue(unsigned char c, bool unsignedChars)
{
    return unsignedChars ? (uint32_t)c : (uint32_t)(int32_t)(signed char)c;
}

inline uint32_t rotateLeft(uint32_t x, int s)
{
    // s must lie from 1 to 31, since a shift by 32 is undefined; every shift used here lies from 3
    // to 19.
    return (x << s) | (x >> (32 - s));
}

// mixF takes each bit from y where x has a 1 and from z elsewhere; mixG gives each bit set in at
// most one of x and y and z the majority, its two terms never sharing a bit; mixH is the parity.
inline uint32_t mixF(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t mixG(uint32_t x, uint32_t y, uint32_t z) { return (x & y) + ((x ^ y) & z); }
inline uint32_t mixH(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }

} // namespace

uint32_t legacyHash(const unsigned char* name, size_t length, bool unsignedChars)
{
    uint32_t first = 0x12A3FE2D;
    uint32_t second = 0x37ABE8F9;
    for (size_t k = 0; k < length; ++k) {
        uint32_t next = second + (first ^ (charValue(name[k], unsignedChars) * 7152373u));
        if (next & 0x80000000u)
            next -= 0x7FFFFFFF;
        second = first;
        first = next;
    }
    // The shift leaves the low bit 0.
    return first << 1;
}

void hashNameBuffer(const unsigned char* name, size_t length, uint32_t* buffer, int words,
                    bool unsignedChars)
{
    // For lengths below 256 pad repeats the length byte in all four bytes: 5 gives 0x05050505,
    // which fills the unused bytes and words.
    uint32_t pad = (uint32_t)length | ((uint32_t)length << 8);
    pad |= pad << 16;
    uint32_t value = pad;
    // At most words * 4 bytes are packed, four to a word, first byte highest: "abcd" gives
    // 0x61626364, the pad shifted out.
    size_t taken = length < (size_t)words * 4 ? length : (size_t)words * 4;
    for (size_t k = 0; k < taken; ++k) {
        value = charValue(name[k], unsignedChars) + (value << 8);
        if (k % 4 == 3) {
            *buffer++ = value;
            value = pad;
            --words;
        }
    }
    // A partly filled word keeps pad in its leading bytes: with 5 bytes the 'e' gives a second
    // word of 0x05050565. When the name fills every word, words is 0 here and nothing more is
    // written.
    if (--words >= 0)
        *buffer++ = value;
    while (--words >= 0)
        *buffer++ = pad;
}

void teaTransform(uint32_t buffer[4], const uint32_t input[4])
{
    uint32_t sum = 0;
    uint32_t b0 = buffer[0];
    uint32_t b1 = buffer[1];
    // Only buffer[0] and buffer[1] change; buffer[2] and buffer[3] are left as they were.
    for (int n = 0; n < 16; ++n) {
        sum += kTeaDelta;
        b0 += ((b1 << 4) + input[0]) ^ (b1 + sum) ^ ((b1 >> 5) + input[1]);
        b1 += ((b0 << 4) + input[2]) ^ (b0 + sum) ^ ((b0 >> 5) + input[3]);
    }
    buffer[0] += b0;
    buffer[1] += b1;
}

void halfMd4Transform(uint32_t buffer[4], const uint32_t in[8])
{
    const uint32_t k2 = 0x5A827999;
    const uint32_t k3 = 0x6ED9EBA1;
    uint32_t a = buffer[0], b = buffer[1], c = buffer[2], d = buffer[3];
    // Pass 1.
    const int order1[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int shift1[4] = {3, 7, 11, 19};
    // Pass 2.
    const int order2[8] = {1, 3, 5, 7, 0, 2, 4, 6};
    const int shift2[4] = {3, 5, 9, 13};
    // Pass 3.
    const int order3[8] = {3, 7, 2, 6, 1, 5, 0, 4};
    const int shift3[4] = {3, 9, 11, 15};
    // Three passes of eight steps over the eight input words; the targets go a, d, c, b, so each
    // state word is updated twice per pass, each time from the other three.
    for (int pass = 0; pass < 3; ++pass) {
        const int* order = pass == 0 ? order1 : pass == 1 ? order2 : order3;
        const int* shift = pass == 0 ? shift1 : pass == 1 ? shift2 : shift3;
        uint32_t constant = pass == 0 ? 0 : pass == 1 ? k2 : k3;
        for (int step = 0; step < 8; ++step) {
            uint32_t* target = step % 4 == 0 ? &a : step % 4 == 1 ? &d : step % 4 == 2 ? &c : &b;
            uint32_t x = step % 4 == 0 ? b : step % 4 == 1 ? a : step % 4 == 2 ? d : c;
            uint32_t y = step % 4 == 0 ? c : step % 4 == 1 ? b : step % 4 == 2 ? a : d;
            uint32_t z = step % 4 == 0 ? d : step % 4 == 1 ? c : step % 4 == 2 ? b : a;
            uint32_t mixed = pass == 0 ? mixF(x, y, z) : pass == 1 ? mixG(x, y, z) : mixH(x, y, z);
            *target = rotateLeft(*target + mixed + in[order[step]] + constant, shift[step % 4]);
        }
    }
    buffer[0] += a;
    buffer[1] += b;
    buffer[2] += c;
    buffer[3] += d;
}

uint32_t ext2NameHash(uint32_t version, const uint32_t seed[4], const unsigned char* name,
                      size_t length)
{
    // A version at or above kExt2HashUnsignedShift selects the same hash with bytes taken
    // unsigned.
    bool unsignedChars = version >= kExt2HashUnsignedShift;
    uint32_t kind = unsignedChars ? version - kExt2HashUnsignedShift : version;
    uint32_t buffer[4];
    memcpy(buffer, seed, sizeof buffer);
    // A seed of four zero words is taken as none given and replaced by kDefaultSeed.
    if (buffer[0] == 0 && buffer[1] == 0 && buffer[2] == 0 && buffer[3] == 0)
        memcpy(buffer, kDefaultSeed, sizeof buffer);
    uint32_t hash = 0;
    uint32_t input[8];
    // Any kind other than legacy and half-MD4 falls through to TEA.
    if (kind == kExt2HashLegacy) {
        hash = legacyHash(name, length, unsignedChars);
    } else if (kind == kExt2HashHalfMd4) {
        // 32 bytes go into each transform; hashNameBuffer gets everything left, so its pad comes
        // from the remaining length, not the whole name's. An empty name runs no transform and
        // answers the seed's second word.
        for (size_t left = length; left > 0; left = left > 32 ? left - 32 : 0, name += 32) {
            hashNameBuffer(name, left, input, 8, unsignedChars);
            halfMd4Transform(buffer, input);
        }
        hash = buffer[1];
    } else {
        // 16 bytes go into each transform, with the same remaining-length padding as half-MD4.
        for (size_t left = length; left > 0; left = left > 16 ? left - 16 : 0, name += 16) {
            hashNameBuffer(name, left, input, 4, unsignedChars);
            teaTransform(buffer, input);
        }
        hash = buffer[0];
    }
    // The low bit is cleared, and 0xFFFFFFFE is then moved to 0xFFFFFFFC, so that value never
    // comes out.
    hash &= ~1u;
    if (hash == 0xFFFFFFFEu)
        hash = 0xFFFFFFFCu;
    return hash;
}
