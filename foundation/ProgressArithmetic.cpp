// ProgressArithmetic.cpp -- overflow-free progress sums.
#include "foundation/ProgressArithmetic.h"

#include "foundation/FormatString.h"

uint64_t multiplyThenDivide(uint64_t a, uint64_t b, uint64_t c)
{
    if (c == 0)
        return UINT64_MAX;
    // The 128-bit product as high:low, from the 32-bit halves.
    const uint64_t kHalf = 0xFFFFFFFFu;
    uint64_t lowLow = (a & kHalf) * (b & kHalf);
    uint64_t lowHigh = (a & kHalf) * (b >> 32);
    uint64_t highLow = (a >> 32) * (b & kHalf);
    uint64_t highHigh = (a >> 32) * (b >> 32);
    uint64_t middle = (lowLow >> 32) + (lowHigh & kHalf) + (highLow & kHalf);
    uint64_t low = (middle << 32) | (lowLow & kHalf);
    uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    if (high >= c)
        return UINT64_MAX;
    // Long division, one bit at a time. Invariant: remainder < c; a bit
    // shifted out of the remainder means the value is above c.
    uint64_t remainder = high;
    uint64_t quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        bool carry = (remainder >> 63) != 0;
        remainder = (remainder << 1) | ((low >> bit) & 1);
        quotient <<= 1;
        if (carry || remainder >= c) {
            remainder -= c;
            quotient |= 1;
        }
    }
    return quotient;
}

uint64_t progressShare(uint64_t done, uint64_t total, uint64_t scale)
{
    if (total == 0)
        return 0;
    if (done >= total)
        return scale;
    // done < total, so the quotient is below scale and always fits.
    return multiplyThenDivide(done, scale, total);
}

// (total - done) x elapsed / 1000 / done: for terabytes after hours the
// product passes 64 bits, so it is taken whole before dividing.
uint64_t remainingSeconds(uint64_t done, uint64_t total, uint64_t elapsedMilliseconds)
{
    if (done == 0 || done >= total)
        return 0;
    uint64_t milliseconds = multiplyThenDivide(total - done, elapsedMilliseconds, done);
    return milliseconds / 1000;
}

void formatDuration(uint64_t seconds, char* text, size_t size)
{
    formatString(text, size, "%02llu:%02llu:%02llu", (unsigned long long)(seconds / 3600),
                 (unsigned long long)(seconds / 60 % 60), (unsigned long long)(seconds % 60));
}
