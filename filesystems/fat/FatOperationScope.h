// FatOperationScope.h -- raises a driver's count of modifying operations
// for one scope, so that a flush in the middle keeps the volume dirty.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_OPERATION_SCOPE_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_OPERATION_SCOPE_H

#include "filesystems/driver/Driver.h"

class FatOperationScope
{
public:
    explicit FatOperationScope(Driver* d) : driver(d) { ++driver->operationDepth; }
    ~FatOperationScope() { --driver->operationDepth; }
    FatOperationScope(const FatOperationScope&) = delete;
    FatOperationScope& operator=(const FatOperationScope&) = delete;

private:
    Driver* driver;
};

#endif
