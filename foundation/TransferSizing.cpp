// TransferSizing.cpp -- the size of a copy buffer from the transfer unit and
// the memory budget, the same on every system.
#include "foundation/TransferSizing.h"

#include "foundation/MemoryBudget.h"
#include "host/TransferLimits.h"

static const size_t kLargestBlock = 0x7FFFFFBF;
static const size_t kCopyBufferCap = 4194304;

size_t roundTransferSizeForBudget(size_t wanted, size_t budget)
{
    size_t unit = maxTransferBytes();
    if (wanted < budget) {
        // The budget never passes the largest allocation, but rounding it up
        // could: round down there instead, so the buffer can be allocated.
        size_t size = budget;
        if (size % unit != 0)
            size = size > kLargestBlock - unit ? size - size % unit : size + unit - size % unit;
        size_t cap = kCopyBufferCap - kCopyBufferCap % unit;
        if (size > cap && wanted <= cap)
            size = cap;
        return size;
    }
    if (wanted % unit == 0)
        return wanted;
    if (wanted > kLargestBlock - (unit - wanted % unit))
        return wanted;
    return wanted + unit - wanted % unit;
}

size_t roundTransferSize(size_t wanted, uint32_t divisor)
{
    int32_t items = countItemsThatFit(divisor);
    return roundTransferSizeForBudget(wanted, items > 0 ? (size_t)items : 0);
}
