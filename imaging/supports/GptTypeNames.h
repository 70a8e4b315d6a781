// GptTypeNames.h -- names of GPT partition type GUIDs.
#ifndef TARVELKIT_IMAGING_SUPPORTS_GPT_TYPE_NAMES_H
#define TARVELKIT_IMAGING_SUPPORTS_GPT_TYPE_NAMES_H

#include <cstdint>

// Returns the name of a type GUID (16 bytes, on-disk order) as an owned
// text that the caller frees; "Unknown" in the current language when the
// GUID is not listed. The basic-data GUID has an empty name: the caller
// names such a partition after the filesystem found on it. The all-zero
// GUID is named "empty" in the language current at the first call.
char* gptTypeName(const uint8_t guid[16]);

// The type GUIDs that partitions are compared against, in on-disk order.
extern const uint8_t kGptBasicDataGuid[16];
extern const uint8_t kGptLinuxRaidGuid[16];
extern const uint8_t kGptLinuxSwapGuid[16];
extern const uint8_t kGptLinuxLvmGuid[16];

#endif
