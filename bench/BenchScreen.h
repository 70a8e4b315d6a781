// BenchScreen.h -- the 80 x 24 screen in memory that the benchmarks draw
// on, in place of the terminal for as long as the object lives.
#ifndef TARVELKIT_BENCH_BENCH_SCREEN_H
#define TARVELKIT_BENCH_BENCH_SCREEN_H

#include "tui/screen/MemoryCellWriter.h"
#include "tui/screen/ScreenBackEnd.h"

class BenchScreen
{
public:
    BenchScreen() : cells(80, 24), former(useCellWriter(&cells))
    {
        setScreenSize(80, 24, false);
        setAutoWrap(false);
    }
    ~BenchScreen() { useCellWriter(former); }
    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

private:
    MemoryCellWriter cells;
    CellWriter* former;
};

#endif
