// PartitionHostName.h -- which of a partition's names the system knows it
// by; one body per platform.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PARTITION_HOST_NAME_H
#define TARVELKIT_IMAGING_SUPPORTS_PARTITION_HOST_NAME_H

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"

// The name the system knows a partition by, among its names (own[i] for
// each one it opened itself), or null; one of names, not owned.
const char* partitionHostName(const StringArray& names, const BasicArray<bool, bool const>& own, bool extended);

#endif
