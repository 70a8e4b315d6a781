// NTFS_Repertoire.h -- an NTFS directory: its $I30 index read whole, the
// entries kept sorted by the record they name, lookup by name, the entry
// updates that file changes need, DOS attributes, and the index written
// back in place.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_REPERTOIRE_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_REPERTOIRE_H

#include <cstddef>
#include <cstdint>

#include "filesystems/driver/Repertoire_Driver.h"
#include "filesystems/ntfs/NTFS_EntreeIndex.h"
#include "foundation/BasicArray.h"

class NTFS_Driver;
class NTFS_MFT;

// The B-tree is not walked: every entry of the root and of the records in
// use is collected, and entries are never added nor removed, so indexes
// and records keep their sizes; only fields inside entries change. Cursor
// n (from 2) is entry n - 2 of the sorted list; 0 and 1 are "." and "..".
class NTFS_Repertoire : public Repertoire_Driver
{
public:
    typedef BasicArray<NTFS_EntreeIndex*, NTFS_EntreeIndex* const> T_EntryList;

    // Takes record over.
    NTFS_Repertoire(NTFS_Driver* driver, uint64_t number, NTFS_MFT* record);
    ~NTFS_Repertoire() override;

    // Reads the index; false with the driver's code set.
    virtual bool load();

    IO_DirEntry* findEntry(const char* name) override;
    char* getShortName(const IO_DirEntry* entry) override;
    bool writeBack() override;
    uint64_t getEntryCount() override;
    IO_DirEntry* getEntry(uint64_t& cursor) override;
    bool isEmpty() override;
    bool isAliasEntry(uint64_t index) override;
    bool setEntryRights(const char* name, const IO_FileRights* rights) override;

    // Brings the entries of record up to a change of its file (0x40014
    // when it has none here); time in NTFS units.
    bool updateEntry(uint64_t record, bool sizesChanged, uint64_t dataSize,
                     uint64_t allocatedSize, bool dosBitsChanged, uint32_t dosBits,
                     bool compressionCleared, uint64_t time);

    NTFS_MFT* record;   // owned
    NTFS_EntreeIndex::T_Entries rootEntries;   // root order, last included
    T_EntryList entryList;   // not owned; sorted by record, stable

protected:
    NTFS_Driver* ntfsDriver() const;
    // Puts the non-last entries of entries into the list, in the order met.
    void collect(const NTFS_EntreeIndex::T_Entries& entries);
    // Sorts the list once every entry is in.
    void sortEntries();
    // The allocation's part of writing back; nothing for a small index.
    virtual bool writeIndexRecords();

private:
    bool writeRoot();
    IO_DirEntry* makeDotEntry(bool parent);
    // First list index of record, or the list's size.
    size_t firstIndexOf(uint64_t record) const;
};

// A directory whose whole index lies in $INDEX_ROOT.
class NTFS_RepertoireResident : public NTFS_Repertoire
{
public:
    NTFS_RepertoireResident(NTFS_Driver* driver, uint64_t number, NTFS_MFT* record);
};

// Opens directory number; null with the driver's code set (20 when it is
// not a directory).
Repertoire_Driver* openNtfsDirectory(uint64_t number, NTFS_Driver* driver);

// The UTF-16 name of every directory index.
extern const unsigned char kIndexNameI30[8];

#endif
