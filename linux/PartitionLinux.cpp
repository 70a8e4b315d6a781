// PartitionLinux.cpp -- the Linux side of a partition: the device node
// that names it, locked while it is open.
#include "imaging/supports/Partition.h"

#include <cstring>

const char* Partition::hostDeviceName() const
{
    if (names.getSize() == 0 || !ownNames[0] || !isHostAbsolutePath(names[0]))
        return nullptr;
    const char* slash = strrchr(names[0], '/');
    return slash + 1;
}

const char* Partition::open()
{
    const char* refusal = Support_Bloc::open();
    if (refusal == nullptr)
        refusal = lockHostDevices(0);
    return refusal;
}

void Partition::close()
{
    unlockHostDevices(0);
    Support_Bloc::close();
}
