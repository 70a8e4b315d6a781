// BlockList.h -- the map from a file's logical clusters to the device: runs
// of allocated clusters, of allocated but uninitialised clusters, and
// holes; a cursor that hands out pieces; growth and shrinking.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_BLOCK_LIST_H
#define TARVELKIT_FILESYSTEMS_DRIVER_BLOCK_LIST_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"

class Driver;

// Invariant: totalBlocks is the sum of the run and hole lengths; the
// cursor is inside a run or at (run count, 0), the end.
class BlockList
{
public:
    // One run. count > 0: allocated clusters from first; bit 31 set (count
    // negative): allocated but not initialised, length in bits 0-30;
    // count 0: a hole whose length is the low 32 bits of first.
    struct T_BlockList
    {
        uint64_t first;
        int32_t count;
    };
    typedef BasicArray<T_BlockList, T_BlockList const> T_Runs;

    static constexpr uint32_t kMaxRun = 0x7fffffff;
    static constexpr uint32_t kMaxHole = 0xffffffff;
    static constexpr uint32_t kUninitialised = 0x80000000;
    // lastBlock of a list without a limit.
    static constexpr uint64_t kNoLimit = 0xffffffff;

    // driver serves growth and shrinking; null: the list cannot change
    // size. lastBlock: the highest cluster growth may keep.
    BlockList(Driver* driver, uint64_t lastBlock);
    BlockList(const BlockList& other);
    // One allocated run.
    BlockList(Driver* driver, uint64_t first, uint64_t count, uint64_t lastBlock);
    BlockList& operator=(const BlockList&) = delete;

    // Merged into a last initialised run that ends at first.
    void appendRun(uint64_t first, uint64_t count);
    // Never merged.
    void appendUninitialisedRun(uint64_t first, uint64_t count);
    // Merged into a last hole.
    void appendHole(uint64_t count);

    size_t getRunCount() const { return runs.getSize(); }
    // Length of a run or hole; 0 past the end.
    uint32_t getRunLength(size_t run) const;

    // Puts the cursor at a logical cluster (the end included); false
    // beyond the end. Resets the piece limit.
    bool setPosition(uint64_t logical);
    // The next piece from the cursor, at most pieceLimit clusters, within
    // one run; 0 at the end or with no limit left. first is the physical
    // cluster of an allocated piece; hole or not initialised, as said.
    uint32_t nextPiece(uint64_t& first, bool& hole, bool& initialised);
    uint32_t nextPieceUpTo(uint32_t count, uint64_t& first, bool& hole, bool& initialised);
    // 0 when logical is not a valid position.
    uint32_t pieceAt(uint64_t logical, uint32_t count, uint64_t& first, bool& hole,
                     bool& initialised);

    // Clears the uninitialised bit of whole runs covering exactly
    // [logical, logical + count); false and nothing changed otherwise.
    bool markInitialised(uint64_t logical, uint64_t count);
    // The cluster after the last allocated run, 0 when there is none.
    uint64_t getAllocationGoal() const;

    // Allocates and appends up to count clusters from goal on; answers the
    // clusters added (the caller compares). Clusters past lastBlock are
    // given back; ENOSPC when even the widest search finds only those.
    uint32_t grow(uint64_t goal, uint32_t count);
    uint32_t growAfterLast(uint32_t count);
    // Frees and removes the last count clusters; false at the first failed
    // free (the volume is then marked modified) or when the list is too
    // short, the list matching what was freed.
    bool shrink(uint64_t count);

    Driver* driver;          // not owned; may be null
    T_Runs runs;
    uint64_t lastBlock;
    uint64_t totalBlocks;
    uint64_t cursorRun;
    uint32_t cursorOffset;
    uint32_t pieceLimit;     // clusters still wanted by the piece loop
};

#endif
