// CallTreeRing.h -- the ring of return addresses that the program's own
// functions keep on entry and exit, and the snapshot crash reports print.
#ifndef TARVELKIT_FOUNDATION_CALL_TREE_RING_H
#define TARVELKIT_FOUNDATION_CALL_TREE_RING_H

#include <cstddef>
#include <cstdint>

// 64 slots of 32 bits in one 256-byte aligned region. The pointer designates
// the next slot to write and only its lowest 8 bits ever change, so it wraps
// inside the region by itself.
static const size_t kCallTreeSlots = 64;
extern uint32_t callTreeRing[kCallTreeSlots];
extern uint32_t* callTreeRingPointer;

// The entry and exit convention, as the compiler's instrumentation applies
// it: the low 32 bits of the return address are stored and the pointer moves
// one slot up; leaving moves it back. Code may also follow it by hand.
void callTreeEnter(const void* returnAddress);
void callTreeLeave();

// Records the first slot as the base with its current content, so that a
// snapshot can tell whether the ring has wrapped since.
void initCallTreeRing();

// Copies the active entries into entries (room for 64), newest first, each
// one less than the stored return address; returns their count, 0 when the
// ring has no base yet.
size_t snapshotCallTree(uintptr_t* entries);

// The snapshot that stops and crash reports print: taken by the first of
// them and kept, so the first stop or crash decides what is shown.
void recordCallTreeOnce();
extern uintptr_t callTreeSnapshot[kCallTreeSlots];
extern size_t callTreeSnapshotCount;

// How an entry is printed: the width of a machine address with its "0x".
// An entry is a whole address, passed as the machine word the directive
// reads.
typedef uintptr_t CallTreeAddress;
#if UINTPTR_MAX > 0xFFFFFFFFu
#define CALL_TREE_ADDRESS "%0#18lx"
#else
#define CALL_TREE_ADDRESS "%0#10x"
#endif

#endif
