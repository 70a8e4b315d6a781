// MemoryBudgetStub.cpp -- weak stand-in: the real memory budget replaces it
// at link time as soon as it is there.
#include "linux/MemoryBudgetStub.h"

__attribute__((weak)) int32_t countItemsThatFit(uint32_t itemSize)
{
    (void)itemSize;
    return 0;
}
