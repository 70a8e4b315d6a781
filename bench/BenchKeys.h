// BenchKeys.h -- a key pressed on a screen object, as the benchmarks do.
#ifndef TARVELKIT_BENCH_BENCH_KEYS_H
#define TARVELKIT_BENCH_BENCH_KEYS_H

#include <cstdint>

#include "tui/toolkit/ObjetEcran.h"

// Returns the command the key became, or 0 when it did not become one.
inline int32_t pressKey(ObjetEcran& object, int32_t key)
{
    Evenement event;
    event.kind = Evenement::kKey;
    event.key = key;
    object.handleEvent(&event);
    return event.kind == Evenement::kCommand ? event.getCommand() : 0;
}

#endif
