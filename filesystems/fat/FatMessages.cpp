// FatMessages.cpp -- storage of the FAT driver's messages.
#include "filesystems/fat/FatMessages.h"

#include "filesystems/fat/FatCodes.h"

// These macros name the list, enum and array for the include that follows, so they must be defined
// before it.
#define MESSAGE_LIST "filesystems/fat/FatMessages.def"
#define MESSAGE_ENUM FatMessage
#define MESSAGE_ARRAY fatMessages
#include "foundation/MessageList.inc"

namespace {

struct T_ErrorText
{
    int code;
    FatMessage text;
};

const T_ErrorText kTexts[] = {
    { kFatInvalidBootSector, msgFatInvalidBootSector },
    { kFatInvalidChain, msgFatInvalidChain },
    { kFatInvalidCluster, msgFatInvalidCluster },
    { kFatBadClusterInChain, msgFatBadClusterInChain },
    { kFatLoopInChain, msgFatLoopInChain },
    { kFatUnequalFats, msgFatUnequalFats },
    { kFatBadSectorAllFats, msgFatBadSectorAllFats },
    { kFatInvalidInfoSector, msgFatInvalidInfoSector },
};

}  // namespace

const char* fatErrorText(int code)
{
    // This is a linear search over the eight codes of the FAT range. Any other code, the generic
    // driver's included, gives null.
    for (const T_ErrorText& entry : kTexts)
        if (entry.code == code)
            return messageText(entry.text);
    return nullptr;
}
