// CallTreeRing.cpp -- the call-tree ring, its compiler hooks and its snapshot.
// Nothing here is instrumented: the hooks would otherwise call themselves.
#include "foundation/CallTreeRing.h"

#define NOT_TRACED __attribute__((no_instrument_function))

alignas(256) uint32_t callTreeRing[kCallTreeSlots];

// Constant-initialised, so it is valid before any constructor runs.
uint32_t* callTreeRingPointer = callTreeRing;

uintptr_t callTreeSnapshot[kCallTreeSlots];
size_t callTreeSnapshotCount;

static bool ringHasBase;
static uint32_t ringBaseValue;
static bool snapshotTaken;

// Bounds of the program's code, from the linker.
extern "C" char __executable_start[];
extern "C" char etext[];

NOT_TRACED static inline uint32_t* stepRing(uint32_t* slot, uintptr_t delta)
{
    uintptr_t address = (uintptr_t)slot;
    return (uint32_t*)((address & ~(uintptr_t)0xFF) | ((address + delta) & 0xFF));
}

NOT_TRACED static inline void enterRing(const void* returnAddress)
{
    uint32_t* slot = callTreeRingPointer;
    *slot = (uint32_t)(uintptr_t)returnAddress;
    callTreeRingPointer = stepRing(slot, 4);
}

NOT_TRACED static inline void leaveRing()
{
    callTreeRingPointer = stepRing(callTreeRingPointer, (uintptr_t)0 - 4);
}

extern "C" NOT_TRACED void __cyg_profile_func_enter(void* function, void* callSite)
{
    (void)function;
    enterRing(callSite);
}

extern "C" NOT_TRACED void __cyg_profile_func_exit(void* function, void* callSite)
{
    (void)function;
    (void)callSite;
    leaveRing();
}

NOT_TRACED void callTreeEnter(const void* returnAddress) { enterRing(returnAddress); }
NOT_TRACED void callTreeLeave() { leaveRing(); }

NOT_TRACED void initCallTreeRing()
{
    ringBaseValue = callTreeRing[0];
    ringHasBase = true;
}

// Returns the slot value minus 1 as a full address. A 64-bit slot only keeps
// the low half: the high half is taken from the code section when that gives
// an address inside it (the section may straddle a 4 GiB boundary, so both
// ends are tried), else set to all ones to say "not our code".
NOT_TRACED static uintptr_t widenEntry(uint32_t value)
{
    uint32_t inside = value - 1;
#if UINTPTR_MAX > 0xFFFFFFFFu
    const uintptr_t start = (uintptr_t)__executable_start;
    const uintptr_t end = (uintptr_t)etext;
    const uintptr_t highMask = ~(uintptr_t)0xFFFFFFFFu;
    uintptr_t candidate = (start & highMask) | inside;
    if (candidate >= start && candidate < end)
        return candidate;
    candidate = ((end - 1) & highMask) | inside;
    if (candidate >= start && candidate < end)
        return candidate;
    return highMask | inside;
#else
    return inside;
#endif
}

NOT_TRACED size_t snapshotCallTree(uintptr_t* entries)
{
    if (!ringHasBase)
        return 0;
    size_t next = (size_t)(callTreeRingPointer - callTreeRing);
    size_t count = 0;
    for (size_t slot = next; slot > 0; --slot)
        entries[count++] = widenEntry(callTreeRing[slot - 1]);
    // The walk reached the base: if it still holds its value nothing deeper
    // than the ring ever overwrote it. A pointer on the base itself read
    // nothing, so the ring has come round.
    if (next > 0 && callTreeRing[0] == ringBaseValue)
        return count;
    for (size_t slot = kCallTreeSlots; count < kCallTreeSlots; --slot)
        entries[count++] = widenEntry(callTreeRing[slot - 1]);
    return count;
}

NOT_TRACED void recordCallTreeOnce()
{
    if (snapshotTaken)
        return;
    snapshotTaken = true;
    callTreeSnapshotCount = snapshotCallTree(callTreeSnapshot);
}
