// ProgressArithmetic.h -- the sums of every progress display (the bars of
// the full-screen interface, the dot line of the line mode) done without
// overflow: shares of a total, the remaining time, durations as text.
#ifndef TARVELKIT_FOUNDATION_PROGRESS_ARITHMETIC_H
#define TARVELKIT_FOUNDATION_PROGRESS_ARITHMETIC_H

#include <cstddef>
#include <cstdint>

// a * b / c rounded down, exact whatever the size of the product;
// UINT64_MAX when c is 0 or the quotient does not fit in 64 bits.
uint64_t multiplyThenDivide(uint64_t a, uint64_t b, uint64_t c);

// The part of scale that done is of total, rounded down and exact for any
// sizes: 0 while total is 0, scale once done reaches total.
uint64_t progressShare(uint64_t done, uint64_t total, uint64_t scale);

// The seconds still needed for total at the average rate that did done in
// elapsedMilliseconds; 0 when nothing is done yet.
uint64_t remainingSeconds(uint64_t done, uint64_t total, uint64_t elapsedMilliseconds);

// "hh:mm:ss" into text (room for size bytes); the hours are not wrapped,
// so a long run shows more than two hour digits.
void formatDuration(uint64_t seconds, char* text, size_t size);

#endif
