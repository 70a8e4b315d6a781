// Adler32.cpp -- the Adler-32 check value of compressed streams.
#include "imaging/streams/Adler32.h"

#include <zlib.h>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ADLER_WIDE 1
#include <immintrin.h>
#endif

uint32_t adler32UpdateBytewise(uint32_t adler, const void* data, size_t length)
{
    return static_cast<uint32_t>(adler32_z(adler, static_cast<const Bytef*>(data), length));
}

#ifdef ADLER_WIDE

namespace {

// Called on the compressing threads, outside the call-tree ring.
#define WIDE __attribute__((target("ssse3"), no_instrument_function))

const uint32_t kModulus = 65521;
// The most 32-byte groups whose sums cannot overflow 32 bits before they
// are reduced: zlib's 5552 bytes.
const size_t kGroupsPerRun = 5552 / 32;

WIDE inline uint32_t sumLanes(__m128i lanes)
{
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
}

// Over a group of 32 bytes b0..b31 the low sum grows by their total and
// the high sum by 32 times the low sum before the group plus 32 b0 + 31 b1
// + ... + 1 b31. The running total of the low sums before each group is
// kept apart and multiplied by 32 once per run. Leaves the bytes after the
// last whole group.
WIDE uint32_t wideAdler(uint32_t adler, const unsigned char* p, size_t length, size_t* used)
{
    const __m128i firstWeights = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i secondWeights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    uint32_t low = adler & 0xFFFF;
    uint32_t high = adler >> 16;
    size_t groups = length / 32;
    const unsigned char* start = p;
    while (groups > 0) {
        size_t run = groups < kGroupsPerRun ? groups : kGroupsPerRun;
        groups -= run;
        __m128i lowsBefore = _mm_setzero_si128();
        __m128i lows = _mm_setzero_si128();
        __m128i highs = _mm_setzero_si128();
        for (size_t i = 0; i < run; ++i) {
            __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            lowsBefore = _mm_add_epi32(lowsBefore, lows);
            lows = _mm_add_epi32(lows, _mm_sad_epu8(first, zero));
            lows = _mm_add_epi32(lows, _mm_sad_epu8(second, zero));
            highs = _mm_add_epi32(highs, _mm_madd_epi16(_mm_maddubs_epi16(first, firstWeights), ones));
            highs = _mm_add_epi32(highs, _mm_madd_epi16(_mm_maddubs_epi16(second, secondWeights), ones));
            p += 32;
        }
        uint64_t highTotal = high + 32 * (static_cast<uint64_t>(low) * run + sumLanes(lowsBefore)) +
                             sumLanes(highs);
        low = (low + sumLanes(lows)) % kModulus;
        high = static_cast<uint32_t>(highTotal % kModulus);
    }
    *used = static_cast<size_t>(p - start);
    return (high << 16) | low;
}

bool canAddWide()
{
    static const int supported = __builtin_cpu_supports("ssse3");
    return supported != 0;
}

}  // namespace

uint32_t adler32Update(uint32_t adler, const void* data, size_t length)
{
    if (length < 64 || !canAddWide())
        return adler32UpdateBytewise(adler, data, length);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t used = 0;
    uint32_t wide = wideAdler(adler, p, length, &used);
    return adler32UpdateBytewise(wide, p + used, length - used);
}

#else

uint32_t adler32Update(uint32_t adler, const void* data, size_t length)
{
    return adler32UpdateBytewise(adler, data, length);
}

#endif
