// MemoryBudgetStub.h -- stand-in declaration of the memory budget's count
// until the memory budget lands; removed then.
#ifndef TARVELKIT_LINUX_MEMORY_BUDGET_STUB_H
#define TARVELKIT_LINUX_MEMORY_BUDGET_STUB_H

#include <cstdint>

int32_t countItemsThatFit(uint32_t itemSize);

#endif
