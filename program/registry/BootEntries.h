// BootEntries.h -- the boot entries of a Windows boot configuration store
// (a registry hive) and the partition identification inside their device
// elements.
#ifndef TARVELKIT_PROGRAM_REGISTRY_BOOT_ENTRIES_H
#define TARVELKIT_PROGRAM_REGISTRY_BOOT_ENTRIES_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/DeleteArray.h"
#include "program/registry/PartitionIdentification.h"
#include "program/registry/RegistryValue.h"

class HiveFile;

// Bytes of the identification block inside a device element.
const size_t kBootBlockBytes = 40;

// The offset of the identification block in the data of a device element
// (length bytes), or -1 when the element does not name a partition. Every
// field is read inside the data.
long findIdentificationBlock(const uint8_t* data, uint32_t length);

// The identification a block holds; false when it holds none.
bool readBlockIdentification(const uint8_t* block, PartitionIdentification* id);

// Writes id into a block; bytes 16-19 stay as they are.
void writeBlockIdentification(uint8_t* block, const PartitionIdentification& id);

// One boot entry: an object of the store with at least one device element
// that names a partition.
struct BootEntry
{
    BootEntry() : name(nullptr), kind(0) {}
    ~BootEntry();
    BootEntry(const BootEntry&) = delete;
    BootEntry& operator=(const BootEntry&) = delete;

    // The current identification: the first element's, when every element
    // holds the same one; else false and the zero MBR identification.
    bool currentIdentification(PartitionIdentification* id);
    // Puts id into every element, each written even after one failed; true
    // when all were read and written.
    bool write(const PartitionIdentification& id);

    char* name;                                  // owned
    DeleteArray<RegistryValue> elements;         // the "Element" values
    BasicArray<uint32_t, uint32_t const> blocks; // block offset of each
    int kind;                                    // index in the element table
};

// Reads the entries of the store's "\Objects" key in order. False when the
// key is missing; *unreadable is set when an object or its elements could
// not be read.
bool readBootEntries(HiveFile* hive, DeleteArray<BootEntry>* entries, bool* unreadable);

// The kind text of an entry (owned by the message tables).
const char* bootEntryKindText(int kind);

#endif
