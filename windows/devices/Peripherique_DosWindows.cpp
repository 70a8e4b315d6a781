// Peripherique_DosWindows.cpp -- the Windows side of the lettered drive:
// the lock of its letter given back on release.
#include "imaging/supports/Peripherique_Dos.h"

#include <cstdlib>

#include "host/LockManager.h"

Peripherique_Dos::~Peripherique_Dos()
{
    if (isDeviceHandleValid(fd))
        LockManager::unlockDeviceByFd(fd);
    free(path);
}
