// LockRecords.h -- the records of the lock manager's two tables.
#ifndef TARVELKIT_LINUX_LOCK_RECORDS_H
#define TARVELKIT_LINUX_LOCK_RECORDS_H

#include "host/LockManager.h"

struct LockManager::T_LogicalLock
{
    int useCount;
    int descriptor;               // opened with O_EXCL
    bool flag;                    // always false
    bool readOnly;                // the device opened only for reading
    char* path;                   // owned
};

struct LockManager::T_PhysicalLock
{
    int useCount;
    bool flag;                    // always false
    bool readOnly;                // a shared (read) lock
    int descriptor;               // owned by the support, not closed here
};

#endif
