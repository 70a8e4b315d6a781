// MemoryFatLayout.h -- the FAT16 layout the FAT table tests lay over a
// support in memory, with no image made by a tool.
#ifndef TARVELKIT_TESTS_SUPPORT_MEMORY_FAT_LAYOUT_H
#define TARVELKIT_TESTS_SUPPORT_MEMORY_FAT_LAYOUT_H

#include "filesystems/fat/FatBootSector.h"

// For a memory support of 100 sectors: one reserved sector, two FATs of
// 20 sectors, 5000 clusters of one sector.
T_FatLayout memoryFat16Layout();

#endif
