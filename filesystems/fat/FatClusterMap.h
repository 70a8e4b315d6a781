// FatClusterMap.h -- the in-memory map of used clusters: built in one pass
// over the FAT, searched for allocation, and the reset of bad clusters.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_CLUSTER_MAP_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_CLUSTER_MAP_H

#include <cstdint>

#include "foundation/BitMap.h"

class FatTable;

// In every map here bit n stands for cluster n + 2, with sectors per
// cluster as its unit; set means used.

// What a map makes of a bad-cluster entry: used in the driver's map, so
// that no allocation takes it; free in a save's map, so that the save
// leaves it out (its entry is saved with the FATs).
enum FatBadClusterRule {
    kFatBadClustersUsed = 0,
    kFatBadClustersFree = 1
};

// Sets bit i of map, for i below count, when the entry of cluster
// first + i + 2 is not 0 and, under kFatBadClustersFree, not bad; the other
// bits are left as they are. *badSeen becomes true when a bad entry is met.
// Answers 0, or the code of the first entry that could not be read.
int markUsedClusters(FatTable& table, BitMap& map, uint64_t first, uint64_t count, int rule,
                     bool* badSeen);

// Fills map (a fresh or released record) from every entry that is not 0,
// bad clusters counted as used. On a failed read the map is released and
// the code answered.
int buildUsedClusterMap(FatTable& table, BitMap* map);

// Allocation searches, by mode.
enum FatAllocationMode {
    kFatLongestRun = 0,      // the longest free run
    kFatFirstLongEnough = 1, // the first free run of at least count
    kFatFirstAnyRun = 2      // the first free run of any length
};

// Takes one free run of at most count clusters and sets its bits: the run
// that starts at goal when goal is a free cluster (no search then), else
// the one mode finds from the start. goal comes back as the run's first
// cluster. Answers the run's length, 0 when count is 0 or nothing is free.
uint32_t allocateClusterRun(BitMap& map, uint64_t& goal, uint32_t count, int mode);

// Clears the bits of the clusters from first, count cut at the map's end.
void freeClusterRun(BitMap& map, uint64_t first, uint64_t count);

// The number of the first free cluster, 0 when none is free.
uint32_t firstFreeCluster(const BitMap& map);

// Sets every bad-cluster entry to 0 and, in map when it is given, clears
// its bit. When map is null, built receives a map of the entries that are
// neither 0 nor bad (released again on failure). beforeChange(context)
// runs once before the first entry changes. Answers 0 or the first error.
int resetBadClusterEntries(FatTable& table, BitMap* map, BitMap* built,
                           void (*beforeChange)(void*), void* context, bool* changed);

#endif
