// DataCrc.cpp -- the CRC-32 of the data of backup files.
#include "imaging/backup/DataCrc.h"

#include <zlib.h>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define DATA_CRC_FOLDING 1
#include <immintrin.h>
#endif

uint32_t dataCrcUpdateBytewise(uint32_t crc, const void* data, size_t length)
{
    const Bytef* bytes = static_cast<const Bytef*>(data);
    while (length > 0) {
        uInt piece = length > 0x40000000 ? 0x40000000 : static_cast<uInt>(length);
        crc = static_cast<uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        length -= piece;
    }
    return crc;
}

#ifdef DATA_CRC_FOLDING

namespace {

// The call-tree ring would cost more than the multiplications themselves.
#define FOLDING __attribute__((target("pclmul,sse2"), no_instrument_function))

// Folding keeps the message's remainder by the polynomial while it
// shortens it: 64 bytes at a time into four 16-byte lanes, then the lanes
// into one, then 16 bytes at a time. The constants are powers of x modulo
// the polynomial, bit-reversed, for shifts of 512 and 128 bits.
FOLDING inline __m128i fold(__m128i lane, __m128i constants, __m128i next)
{
    __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// The four lanes of the 64-byte loop, and where it stands.
struct Lanes
{
    __m128i x0, x1, x2, x3;
};

FOLDING inline void foldBlock(Lanes* lanes, const unsigned char* block)
{
    const __m128i by512 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i* in = reinterpret_cast<const __m128i*>(block);
    lanes->x0 = fold(lanes->x0, by512, _mm_loadu_si128(in));
    lanes->x1 = fold(lanes->x1, by512, _mm_loadu_si128(in + 1));
    lanes->x2 = fold(lanes->x2, by512, _mm_loadu_si128(in + 2));
    lanes->x3 = fold(lanes->x3, by512, _mm_loadu_si128(in + 3));
}

// Needs length >= 64 and done < 64 below length with the lanes loaded from
// the message's first 64 bytes (or what stands for them). The lane left has
// the same remainder as the whole message, so the plain CRC of its 16
// bytes, from a zero register, ends it.
FOLDING uint32_t finishFolding(Lanes lanes, const unsigned char* p, size_t length, size_t done,
                               size_t* used)
{
    const __m128i by128 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    while (length - done >= 64) {
        foldBlock(&lanes, p + done);
        done += 64;
    }
    __m128i x = fold(lanes.x0, by128, lanes.x1);
    x = fold(x, by128, lanes.x2);
    x = fold(x, by128, lanes.x3);
    while (length - done >= 16) {
        x = fold(x, by128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + done)));
        done += 16;
    }
    alignas(16) unsigned char lane[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), x);
    *used = done;
    // zlib inverts the register on entry and exit: 0xFFFFFFFF enters as zero.
    return static_cast<uint32_t>(crc32(0xFFFFFFFFUL, lane, 16));
}

// Needs length >= 64.
FOLDING uint32_t foldedCrc(uint32_t crc, const unsigned char* p, size_t length, size_t* used)
{
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    Lanes lanes = { _mm_loadu_si128(in), _mm_loadu_si128(in + 1), _mm_loadu_si128(in + 2),
                    _mm_loadu_si128(in + 3) };
    lanes.x0 = _mm_xor_si128(lanes.x0, _mm_cvtsi32_si128(static_cast<int>(~crc)));
    return finishFolding(lanes, p, length, 64, used);
}

// The same folding four times wider, where the processor multiplies four
// lane pairs in one instruction: 256 bytes at a time into sixteen lanes,
// shifts of 2048 bits. The sixteen lanes, stored in order, are a 256-byte
// message with the remainder of what they folded, which the narrow loop
// takes as its start. A run of 1 MiB costs a quarter of the narrow loop.
#define WIDE_FOLDING \
    __attribute__((target("vpclmulqdq,avx512f,pclmul,sse2"), no_instrument_function))

WIDE_FOLDING inline __m512i foldWide(__m512i lanes, __m512i constants, __m512i next)
{
    __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
    __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
    return _mm512_xor_si512(_mm512_xor_si512(low, high), next);
}

// Needs length >= 256.
WIDE_FOLDING uint32_t wideFoldedCrc(uint32_t crc, const unsigned char* p, size_t length,
                                    size_t* used)
{
    const __m512i by2048 = _mm512_set_epi64(0x1322d1430LL, 0x11542778aLL, 0x1322d1430LL,
                                            0x11542778aLL, 0x1322d1430LL, 0x11542778aLL,
                                            0x1322d1430LL, 0x11542778aLL);
    __m512i z0 = _mm512_loadu_si512(p);
    __m512i z1 = _mm512_loadu_si512(p + 64);
    __m512i z2 = _mm512_loadu_si512(p + 128);
    __m512i z3 = _mm512_loadu_si512(p + 192);
    z0 = _mm512_xor_si512(z0, _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
    size_t done = 256;
    while (length - done >= 256) {
        const unsigned char* in = p + done;
        z0 = foldWide(z0, by2048, _mm512_loadu_si512(in));
        z1 = foldWide(z1, by2048, _mm512_loadu_si512(in + 64));
        z2 = foldWide(z2, by2048, _mm512_loadu_si512(in + 128));
        z3 = foldWide(z3, by2048, _mm512_loadu_si512(in + 192));
        done += 256;
    }
    alignas(64) unsigned char folded[256];
    _mm512_store_si512(folded, z0);
    _mm512_store_si512(folded + 64, z1);
    _mm512_store_si512(folded + 128, z2);
    _mm512_store_si512(folded + 192, z3);
    const __m128i* start = reinterpret_cast<const __m128i*>(folded);
    Lanes lanes = { _mm_load_si128(start), _mm_load_si128(start + 1), _mm_load_si128(start + 2),
                    _mm_load_si128(start + 3) };
    foldBlock(&lanes, folded + 64);
    foldBlock(&lanes, folded + 128);
    foldBlock(&lanes, folded + 192);
    return finishFolding(lanes, p, length, done, used);
}

bool canFold()
{
    static const int supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return supported != 0;
}

bool canFoldWide()
{
    static const int supported = canFold() && __builtin_cpu_supports("vpclmulqdq") &&
                                 __builtin_cpu_supports("avx512f");
    return supported != 0;
}

}  // namespace

uint32_t dataCrcUpdate(uint32_t crc, const void* data, size_t length)
{
    if (length < 64 || !canFold())
        return dataCrcUpdateBytewise(crc, data, length);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t used = 0;
    uint32_t folded = length >= 256 && canFoldWide() ? wideFoldedCrc(crc, p, length, &used)
                                                     : foldedCrc(crc, p, length, &used);
    return dataCrcUpdateBytewise(folded, p + used, length - used);
}

#else

uint32_t dataCrcUpdate(uint32_t crc, const void* data, size_t length)
{
    return dataCrcUpdateBytewise(crc, data, length);
}

#endif
