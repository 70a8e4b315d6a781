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

// Needs length >= 64. The lane left has the same remainder as the whole
// message, so the plain CRC of its 16 bytes, from a zero register, ends it.
FOLDING uint32_t foldedCrc(uint32_t crc, const unsigned char* p, size_t length, size_t* used)
{
    const __m128i by512 = _mm_set_epi64x(0x1c6e41596LL, 0x154442bd4LL);
    const __m128i by128 = _mm_set_epi64x(0x0ccaa009eLL, 0x1751997d0LL);
    const __m128i* in = reinterpret_cast<const __m128i*>(p);
    __m128i x0 = _mm_loadu_si128(in);
    __m128i x1 = _mm_loadu_si128(in + 1);
    __m128i x2 = _mm_loadu_si128(in + 2);
    __m128i x3 = _mm_loadu_si128(in + 3);
    x0 = _mm_xor_si128(x0, _mm_cvtsi32_si128(static_cast<int>(~crc)));
    size_t done = 64;
    while (length - done >= 64) {
        in = reinterpret_cast<const __m128i*>(p + done);
        x0 = fold(x0, by512, _mm_loadu_si128(in));
        x1 = fold(x1, by512, _mm_loadu_si128(in + 1));
        x2 = fold(x2, by512, _mm_loadu_si128(in + 2));
        x3 = fold(x3, by512, _mm_loadu_si128(in + 3));
        done += 64;
    }
    __m128i x = fold(x0, by128, x1);
    x = fold(x, by128, x2);
    x = fold(x, by128, x3);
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

bool canFold()
{
    static const int supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return supported != 0;
}

}  // namespace

uint32_t dataCrcUpdate(uint32_t crc, const void* data, size_t length)
{
    if (length < 64 || !canFold())
        return dataCrcUpdateBytewise(crc, data, length);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t used = 0;
    uint32_t folded = foldedCrc(crc, p, length, &used);
    return dataCrcUpdateBytewise(folded, p + used, length - used);
}

#else

uint32_t dataCrcUpdate(uint32_t crc, const void* data, size_t length)
{
    return dataCrcUpdateBytewise(crc, data, length);
}

#endif
