// FatWidth.cpp -- FAT widths by cluster count.
#include "imaging/io/FatWidth.h"

#include "imaging/io/IoCodes.h"

int fatKindOfClusterCount(uint64_t clusters)
{
    // The ranges meet without a gap: 4084 clusters gives FAT12 and 4085 gives FAT16.
    if (clusters >= 1 && clusters <= 4084)
        return kDriverFat12;
    if (clusters >= 4085 && clusters <= 65524)
        return kDriverFat16;
    if (clusters >= 65525 && clusters <= 268435444)
        return kDriverFat32;
    // Zero clusters, and any count above 268435444, land here.
    return kDriverHost;
}
