// FatWidth.h -- the FAT width that a cluster count implies, as a host
// driver reports the filesystem that holds a path.
#ifndef TARVELKIT_IMAGING_IO_FAT_WIDTH_H
#define TARVELKIT_IMAGING_IO_FAT_WIDTH_H

#include <cstdint>

// kDriverFat12 for 1-4084 clusters, kDriverFat16 for 4085-65524,
// kDriverFat32 for 65525-268435444, kDriverHost for any other count.
int fatKindOfClusterCount(uint64_t clusters);

#endif
