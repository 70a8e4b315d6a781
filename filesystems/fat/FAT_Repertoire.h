// FAT_Repertoire.h -- a FAT directory read whole into memory and kept in
// step with the disk by each change: lookup, creation with long names and
// generated short names, removal, attributes and the entry updates that
// files need.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_REPERTOIRE_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_REPERTOIRE_H

#include <cstdint>

#include "filesystems/driver/Repertoire_Driver.h"
#include "filesystems/fat/FatNameIndex.h"
#include "filesystems/fat/FatSlotParser.h"

class FAT_Driver;

// Slots are numbered from 1 in directory order, deleted, long-name and
// label slots included. An entry with a long name stands twice in the
// list, the long-name entry just before its short twin; both occupy the
// slots from the long entry's firstSlot to the short slot.
//
// The list is the only copy of the directory in memory: every change goes
// to the disk and to the list at once, and the name index follows the
// list.
class FAT_Repertoire : public Repertoire_Driver
{
public:
    FAT_Repertoire(FAT_Driver* driver, uint64_t identifier);
    ~FAT_Repertoire() override;

    IO_DirEntry* findEntry(const char* name) override;
    char* getShortName(const IO_DirEntry* entry) override;
    uint64_t getEntryCount() override;
    IO_DirEntry* getEntry(uint64_t& cursor) override;
    bool isEmpty() override;
    Fichier_Driver* createEntry(const char* name, IO_DirEntry::T_FileType type, uint64_t& key,
                                const IO_FileRights* rights, const char* shortName) override;
    bool createDirectory(const char* name, const IO_FileRights* rights,
                         const char* shortName) override;
    bool removeEntry(uint64_t key) override;
    bool isAliasEntry(uint64_t index) override;
    bool setEntryRights(const char* name, const IO_FileRights* rights) override;

    // Makes room up to slot last for slots taken after the last entry:
    // the fixed root refuses with ENOSPC, a chained directory grows in
    // zeroed clusters below 2 MiB (else EFBIG) and sets *grown.
    virtual bool allocateEntrySlots(uint32_t last, bool* grown) = 0;
    // The absolute sector and byte offset of a slot.
    virtual bool locateEntrySlots(uint32_t slot, uint64_t* sector, uint32_t* offset) = 0;

    // Gives the short entry of slot its first cluster, size and now as its
    // date; a regular file gets the archive bit.
    bool updateEntry(uint32_t slot, uint32_t firstCluster, uint64_t size);
    // The short entry whose first cluster is cluster, or null (ENOENT).
    FAT_DirEntry* findShortEntryByCluster(uint64_t cluster);
    // The index of the short entry of key, or the list's size (ENOENT).
    size_t indexOfKey(uint64_t key);

    T_FatEntries entries;   // owned, in slot order
    uint32_t labelSlot;     // 0: no label
    char* volumeLabel;      // owned, or null

protected:
    // For the constructors: parses one sector; true at the end mark.
    bool parse(FatSlotParser& parser, const unsigned char* data, size_t bytes, uint64_t sector);
    // After parsing: takes the label and builds the name index.
    void finishParse(FatSlotParser& parser);
    // Empties the list after a failed reading.
    void clearEntries();
    // Slots in the directory's present size.
    virtual uint32_t capacitySlots() = 0;

    FAT_Driver* fatDriver() const;

private:
    // First free run of count slots: its first slot and the list index
    // where its entry goes. Slots taken after the last entry are written
    // free, with a new end mark after them where one fits.
    bool reserveSlots(uint32_t count, uint32_t* first, size_t* index);
    // Sets the first byte of slots [first, first + count) (slots null), or
    // writes the slots whole.
    bool rewriteSlots(uint32_t first, uint32_t count, const unsigned char* slots, uint8_t mark);
    // The common creation; answers the short slot, 0 on failure.
    uint32_t createNamedEntry(const char* name, IO_DirEntry::T_FileType type,
                              const char* wantedShortName);
    uint32_t createDirectoryCluster();
    bool setAttributesBySlot(uint32_t slot, const IO_FileRights* rights);
    // The index of the entry (long or short) whose first slot is slot, or
    // the list's size.
    size_t indexOfFirstSlot(uint32_t slot) const;
    void insertEntry(FAT_DirEntry* entry, size_t index);
    void removeEntryAt(size_t index);

    FatNameIndex names;
};

#endif
