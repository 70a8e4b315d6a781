// FatChainReader.cpp -- cluster chains into runs.
#include "filesystems/fat/FatChainReader.h"

#include "filesystems/fat/FatCodes.h"
#include "filesystems/fat/FatTable.h"

bool FatChainReader::holds(const T_FatRuns& runs, uint32_t cluster) const
{
    // While mapping, the bit map answers directly; otherwise every run is scanned, which stays
    // short below kLinearRuns runs.
    if (mapping)
        return visited.testBit(cluster);
    for (size_t i = 0; i < runs.getSize(); ++i)
        if (cluster >= runs[i].first && cluster - runs[i].first < runs[i].count)
            return true;
    return false;
}

void FatChainReader::mark(uint32_t first, uint32_t count)
{
    if (mapping)
        visited.setRange(first, count);
}

void FatChainReader::forget(const T_FatRuns& runs)
{
    if (!mapping)
        return;
    for (size_t i = 0; i < runs.getSize(); ++i)
        visited.clearRange(runs[i].first, runs[i].count);
    // Clearing only the runs' bits returns the map to all clear for the next walk.
    mapping = false;
}

int FatChainReader::read(FatTable& table, uint32_t first, T_FatRuns* runs)
{
    runs->removeAll();
    uint64_t limit = table.getClusterCount() + 2;
    if (first < 2 || first >= limit)
        return kFatInvalidCluster;
    runs->add(T_FatRun{ first, 1 });

    // Each step adds a cluster the chain did not hold, so the walk ends
    // after at most count clusters.
    int code = 0;
    uint32_t cluster = first;
    for (;;) {
        uint32_t value = table.get(cluster, &code);
        if (code != 0)
            break;
        if (value == table.getBadCluster()) {
            code = kFatBadClusterInChain;
            break;
        }
        if (value == 0 || table.isEndOfChain(value))
            break;
        if (value >= limit) {
            code = kFatInvalidCluster;
            break;
        }
        if (holds(*runs, value)) {
            code = kFatLoopInChain;
            break;
        }
        T_FatRun& last = (*runs)[runs->getSize() - 1];
        // A value right after the last run extends that run: the chain 5, 6, 7, 10 gives runs {5,
        // 3} and {10, 1}.
        if (value == last.first + last.count) {
            ++last.count;
        } else {
            if (!mapping && runs->getSize() >= kLinearRuns) {
                // The map is regrown only when it is too small for this table. Every run so far is
                // then marked so that the loop test misses none.
                if (visited.bitCount < limit) {
                    visited.release();
                    visited.init(limit, 1);
                    visited.clearRange(0, limit);
                }
                mapping = true;
                for (size_t i = 0; i < runs->getSize(); ++i)
                    visited.setRange((*runs)[i].first, (*runs)[i].count);
            }
            runs->add(T_FatRun{ value, 1 });
        }
        mark(value, 1);
        cluster = value;
    }
    // forget needs the runs to clear their bits, so it must run before the error path empties
    // them.
    forget(*runs);
    if (code != 0)
        runs->removeAll();
    return code;
}
