// FatChainReader.h -- follows a cluster chain through the FAT into runs of
// contiguous clusters, refusing loops, bad clusters and wild values.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_CHAIN_READER_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_CHAIN_READER_H

#include <cstdint>

#include "foundation/BitMap.h"
#include "foundation/BasicArray.h"

class FatTable;

// One stretch of contiguous clusters of a chain, in chain order.
struct T_FatRun
{
    uint32_t first;
    uint32_t count;
};
typedef BasicArray<T_FatRun, T_FatRun const> T_FatRuns;

// A loop is a value that the chain already holds. Short chains are
// searched run by run; past kLinearRuns runs the reader switches to a map
// of visited clusters, so that a file in a million pieces is not
// quadratic. The map lives with the reader and is cleared run by run
// after each walk, never whole, so many long walks stay cheap.
class FatChainReader
{
public:
    static const size_t kLinearRuns = 32;

    FatChainReader() {}
    ~FatChainReader() { visited.release(); }
    FatChainReader(const FatChainReader&) = delete;
    FatChainReader& operator=(const FatChainReader&) = delete;

    // Fills runs (emptied first) with the chain from first; answers 0 or:
    // 0x30002 for first outside [2, count + 1] or a value at or above
    // count + 2, 0x30003 for the bad-cluster value, 0x30004 for a loop, or
    // the table's read error. An end-of-chain value or 0 ends the chain.
    int read(FatTable& table, uint32_t first, T_FatRuns* runs);

private:
    bool holds(const T_FatRuns& runs, uint32_t cluster) const;
    void mark(uint32_t first, uint32_t count);
    void forget(const T_FatRuns& runs);

    BitMap visited;          // bit n for cluster n; only while mapping
    bool mapping = false;
};

#endif
