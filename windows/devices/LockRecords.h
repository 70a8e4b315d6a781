// LockRecords.h -- the records of the Windows lock manager's tables.
#ifndef TARVELKIT_WINDOWS_DEVICES_LOCK_RECORDS_H
#define TARVELKIT_WINDOWS_DEVICES_LOCK_RECORDS_H

#include <windows.h>

#include <cstdint>

#include "host/LockManager.h"

// A volume locked by its name (NT): a volume name without its trailing
// backslash, or a "\\?\GLOBALROOT\Device\Harddisk<n>\Partition<m>" path.
struct T_VolumeLock
{
    int useCount;
    HANDLE handle;
    uint8_t readOnly;             // the volume opened only for reading
    char* name;                   // owned
};

// A lettered drive: on NT its "\\.\<letter>:" handle, on Windows 9x the
// letter alone (the DOS lock holds the drive).
struct LockManager::T_LogicalLock
{
    uint32_t useCount;
    DeviceHandle device;          // {letter, handle or INVALID_HANDLE_VALUE}
    uint8_t fat32Form;            // 9x: the lock took the FAT32 category
    uint8_t readOnly;             // NT: the drive opened only for reading
    char letter;                  // the key
};

// A physical drive locked through DOS (Windows 9x only).
struct LockManager::T_PhysicalLock
{
    uint32_t useCount;
    uint8_t fat32Form;
    uint8_t write;                // taken for writing
    DeviceHandle device;          // {BIOS drive number, INVALID_HANDLE_VALUE}
};

#endif
