// FatClusterMap.cpp -- the used-cluster map and allocation.
#include "filesystems/fat/FatClusterMap.h"

#include "filesystems/fat/FatTable.h"

namespace {

const uint32_t kFirstCluster = 2;

}  // namespace

int markUsedClusters(FatTable& table, BitMap& map, uint64_t first, uint64_t count, int rule,
                     bool* badSeen)
{
    uint32_t bad = table.getBadCluster();
    for (uint64_t bit = 0; bit < count; ++bit) {
        int code = 0;
        // Bit n stands for cluster n + 2, so a first of 0 starts at cluster 2.
        uint32_t value = table.get((uint32_t)(first + bit + kFirstCluster), &code);
        if (code != 0)
            return code;
        if (value == bad)
            *badSeen = true;
        // Free entries (0) are never set, and bad ones are set only under kFatBadClustersUsed.
        // Bits already set are never cleared.
        if (value != 0 && (value != bad || rule == kFatBadClustersUsed))
            map.setRange(bit, 1);
    }
    return 0;
}

int buildUsedClusterMap(FatTable& table, BitMap* map)
{
    uint64_t count = table.getClusterCount();
    // markUsedClusters only sets bits, so the whole map is cleared first.
    map->init(count, table.getLayout().sectorsPerCluster);
    map->clearRange(0, count);
    bool bad = false;
    int code = markUsedClusters(table, *map, 0, count, kFatBadClustersUsed, &bad);
    if (code != 0)
        map->release();
    return code;
}

uint32_t allocateClusterRun(BitMap& map, uint64_t& goal, uint32_t count, int mode)
{
    if (count == 0 || map.bitCount == 0)
        return 0;
    uint64_t position = 0;
    uint64_t length = 0;
    bool found = false;
    // goal is a cluster number, so goal 100 tests bit 98. It is used only when it falls inside the
    // map and that bit is clear.
    if (goal >= kFirstCluster && goal - kFirstCluster < map.bitCount &&
        !map.testBit(goal - kFirstCluster)) {
        position = goal - kFirstCluster;
        found = map.findClearRunBelow(position, length, map.bitCount, count);
    }
    if (!found) {
        position = 0;
        if (mode == kFatLongestRun)
            found = map.findLongestClearRun(position, length);
        else if (mode == kFatFirstLongEnough)
            found = map.findClearRunOfLength(count, position, length);
        else
            found = map.findClearRun(position, length, count);
    }
    if (!found || length == 0)
        return 0;
    // A longer free run is cut to count. goal becomes the run's first cluster, so a run at bit 40
    // gives goal 42.
    if (length > count)
        length = count;
    map.setRange(position, length);
    goal = position + kFirstCluster;
    return (uint32_t)length;
}

void freeClusterRun(BitMap& map, uint64_t first, uint64_t count)
{
    // A cluster below 2 or past the map is ignored rather than mapped to a wrong bit.
    if (first < kFirstCluster || first - kFirstCluster >= map.bitCount)
        return;
    map.clearRange(first - kFirstCluster, count);
}

uint32_t firstFreeCluster(const BitMap& map)
{
    uint64_t position = 0;
    uint64_t length = 0;
    if (!map.findClearRun(position, length, 1))
        return 0;
    // Clusters start at 2, so 0 can serve as the answer when none is free.
    return (uint32_t)(position + kFirstCluster);
}

int resetBadClusterEntries(FatTable& table, BitMap* map, BitMap* built,
                           void (*beforeChange)(void*), void* context, bool* changed)
{
    *changed = false;
    uint64_t count = table.getClusterCount();
    // With no map given, the same pass also builds a map of the used entries into built.
    if (map == nullptr) {
        built->init(count, table.getLayout().sectorsPerCluster);
        built->clearRange(0, count);
    }
    uint32_t bad = table.getBadCluster();
    for (uint64_t bit = 0; bit < count; ++bit) {
        uint32_t cluster = (uint32_t)(bit + kFirstCluster);
        int code = 0;
        uint32_t value = table.get(cluster, &code);
        if (code == 0 && value == bad) {
            // The callback runs once, before the first write, and only when some entry is bad.
            if (!*changed && beforeChange != nullptr)
                beforeChange(context);
            *changed = true;
            code = table.set(cluster, 0);
            if (code == 0 && map != nullptr)
                map->clearRange(bit, 1);
        } else if (code == 0 && value != 0 && map == nullptr) {
            built->setRange(bit, 1);
        }
        // A failed read or write ends the pass. A map built here is released, while a given map
        // keeps the bits cleared so far.
        if (code != 0) {
            if (map == nullptr)
                built->release();
            return code;
        }
    }
    return 0;
}
