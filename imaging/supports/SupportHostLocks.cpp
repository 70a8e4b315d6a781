// SupportHostLocks.cpp -- the device locks of the host paths among a
// support's names, taken when a partition or a disk is opened.
#include "imaging/supports/Support_Bloc.h"

#include "imaging/supports/LockManager.h"

const char* Support_Bloc::lockHostDevices(size_t start)
{
    for (size_t i = start; i < names.getSize(); ++i) {
        if (!isHostAbsolutePath(names[i]))
            continue;
        DeviceHandle descriptor = noDeviceHandle();
        bool flag = false;
        bool readOnly = false;
        const char* refusal = LockManager::lockDevice(names[i], &descriptor, &flag, &readOnly);
        if (refusal == nullptr)
            continue;
        // Give back what this call took, last first.
        for (size_t j = i; j > start; --j)
            if (isHostAbsolutePath(names[j - 1]))
                LockManager::unlockDevice(names[j - 1]);
        return refusal;
    }
    return nullptr;
}

void Support_Bloc::unlockHostDevices(size_t start)
{
    for (size_t i = names.getSize(); i > start; --i)
        if (isHostAbsolutePath(names[i - 1]))
            LockManager::unlockDevice(names[i - 1]);
}
