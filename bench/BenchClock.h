// BenchClock.h -- the elapsed time that the benchmarks print.
#ifndef TARVELKIT_BENCH_BENCH_CLOCK_H
#define TARVELKIT_BENCH_BENCH_CLOCK_H

#include <chrono>

inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

#endif
