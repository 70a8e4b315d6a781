// Partition.h -- a window onto a range of sectors of a hard disk: the
// entry it was read from, its number, its parent extended partition, its
// texts, save and restore streams and the locks of its device nodes.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PARTITION_H
#define TARVELKIT_IMAGING_SUPPORTS_PARTITION_H

#include <cstdint>

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

class Disque;

// A partition keeps its disk (and its parent, for a logical partition)
// alive: it takes one use of each at construction and gives them back in
// its destructor, and every use taken on or given back to the partition is
// taken on or given back to them too.
//
// Sector numbers are relative to the partition; its transfers go to the
// disk's checked transfers, which split and retry them.
class Partition : public Support_Bloc
{
public:
    // The 29-byte entry stored unchanged at header bytes 73-101.
    typedef EnTete::T_PartitionDescription T_PartitionEntry;

    // identityKind is kIdentityMbrPartition or kIdentityGptPartition;
    // parent may be null.
    Partition(Disque* disk, uint32_t identityKind, uint32_t number, const T_PartitionEntry& entry,
              Partition* parent);

    Partition* acquire(unsigned flags) override;
    const Partition* acquireConst(unsigned flags) const override;
    bool release(unsigned flags) const override;
    bool usesSupport(const Support_Bloc* other) const override;
    T_GeometryList listGeometries() override;
    // The whole partition, its filesystem and its boot area; or the one
    // stream that "filesystem=" chooses, with the flag set.
    T_FluxList buildSaveStreams(bool* selectedByOptions) override;
    char* getText(int kind) override;
    bool isWritable() const override;
    const char* checkFileCreation(const char* path) const override;
    int fillHeaderDescription(EnTete::T_Header* header) override;
    // The restore stream of a saved partition or drive raw file, or the
    // first refusal through error.
    T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                   const EnTete::T_RestoreLimits* limits,
                                   bool* selectedByOptions, const char** error) override;
    void applyOptions() override;
    void addMountName(uint32_t mountNumber) override;
    void removeMountName(uint32_t mountNumber) override;
    void addName(const char* name, bool own) override;
    void removeName(const char* name) override;
    char* complete() override;
    bool retrySingleSectors() const override;
    ~Partition() override;
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    const char* open() override;
    void close() override;
    // The partition's sectors are written through its disk's device.
    char* syncWrites() override;
    char* fillUnwritten() override;

    // The type questions, answered from the MBR type byte or the GPT type.
    virtual bool isFat() = 0;
    virtual bool isVisibleFat() = 0;
    virtual bool isNtfs() = 0;
    virtual bool isExt2() = 0;
    virtual bool isExtended() const = 0;
    virtual bool isDosExtended() const = 0;
    // An owned text.
    virtual char* getTypeName() = 0;
    // Whether the saved element of header may be restored here as far as
    // the partition types go.
    virtual bool isCompatibleWith(const EnTete::T_Header* header) = 0;

    // The primary partition's own number, or that of the extended
    // partition that holds a logical one.
    uint32_t getMainNumber() const;
    // The number inside its extended partition; 0 without parent.
    uint8_t getExtendedNumber() const;
    // The base name of the partition's own device node, or null. Part of
    // the name: not freed by the caller.
    const char* hostDeviceName() const;
    // The boot area of the partition's filesystem family for its sector
    // size: *bootType 9 (boot sector) for FAT and NTFS, 10 (superblock) for
    // ext2, with its sector count; 0 and 0 for other partitions.
    void getBootAreaSize(int* bootType, uint64_t* count);
    // Called by a CHS disk's table check: the partition runs n whole
    // cylinders past the CHS end of its entry.
    void setExtraCylinders(uint8_t n);

    // The first refusal of a restore of the saved element of header onto
    // this partition, before any stream is built: sector size, support
    // type, partition type (unless -force). Null when none.
    const char* restoreRefusal(const EnTete::T_Header* header);
    // Whether the saved element of header has this partition's
    // description: the disk accepts the saved disk, and the partition's
    // own bytes agree (main and extended numbers left out between two MBR
    // partitions).
    bool hasSavedDescription(const EnTete::T_Header* header);

    Disque* getDisk() const { return disk; }
    Partition* getParent() const { return parent; }
    uint32_t getNumber() const { return number; }
    const T_PartitionEntry& getEntry() const { return entry; }
    uint8_t getExtraCylinders() const { return extraCylinders; }

protected:
    Disque* disk;
    T_PartitionEntry entry;
    uint8_t extraCylinders;
    uint32_t number;
    Partition* parent;
};

#endif
