// PartitionIdentification.h -- how Windows names a partition in its
// registry and boot configuration: the MBR disk signature and byte offset,
// or the GPT partition and disk GUIDs; built from a chosen partition.
#ifndef TARVELKIT_PROGRAM_REGISTRY_PARTITION_IDENTIFICATION_H
#define TARVELKIT_PROGRAM_REGISTRY_PARTITION_IDENTIFICATION_H

#include <cstddef>
#include <cstdint>

class Support_Bloc;

// The 41-byte record: style (0 MBR, 1 GPT); 24 value bytes (MBR: disk
// signature u32 and byte offset u64, 12 bytes in all; GPT: "DMIO:ID:" and
// the partition GUID); the GPT disk GUID. Zero to start.
struct PartitionIdentification
{
    enum { kStyleMbr = 0, kStyleGpt = 1 };
    static const size_t kMbrValueBytes = 12;
    static const size_t kGptValueBytes = 24;

    uint8_t bytes[41];

    int style() const { return bytes[0]; }
    bool isGpt() const { return bytes[0] == kStyleGpt; }
    // The registry value: 12 bytes for MBR, 24 for GPT.
    const uint8_t* value() const { return bytes + 1; }
    size_t valueLength() const { return isGpt() ? kGptValueBytes : kMbrValueBytes; }
    uint32_t diskSignature() const;
    uint64_t byteOffset() const;
    const uint8_t* partitionGuid() const { return bytes + 9; }
    const uint8_t* diskGuid() const { return bytes + 25; }
};

// The text that starts a GPT value.
extern const char kGptValuePrefix[];
const size_t kGptValuePrefixLength = 8;

// Fills id from an MBR or GPT partition, reading its disk's signature or
// GUID. Returns null, or the message (not freed) telling why it could not.
const char* identifyPartition(Support_Bloc* support, PartitionIdentification* id);

// Lets the user (or the options) choose an MBR or GPT partition and fills id
// from it; title and help are the chooser's. *byOptions comes back set when
// the options made the choice. No partition, or one whose disk cannot be
// read, stops the run with the reason.
void readPartitionIdentification(PartitionIdentification* id, const char* title,
                                 const char* help, bool* byOptions);

#endif
