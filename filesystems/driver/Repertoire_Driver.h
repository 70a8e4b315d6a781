// Repertoire_Driver.h -- a directory of a filesystem driver over a support:
// entries by index, counting by the name mode, refusals of the changes a
// filesystem does not make, and the live iterators it keeps right.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_REPERTOIRE_DRIVER_H
#define TARVELKIT_FILESYSTEMS_DRIVER_REPERTOIRE_DRIVER_H

#include <cstdint>

#include "foundation/BasicArray.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"

class DirIteratorDriver;
class Driver;
class Fichier_Driver;

// One object per open directory, shared through the driver's table of open
// directories (Driver::openDirectoryById) and deleted by the driver when
// its last user closes it.
//
// Entries have indexes from 0 to getEntryCount() - 1, and an index may
// hold no entry (a free slot). A filesystem that changes its entry list
// tells the live iterators with the notify operations, right after the
// change, so a walk in progress returns every entry present throughout
// once and none made during the walk.
class Repertoire_Driver : public IO_Dir
{
public:
    // identifier: what the driver's open-directory table knows it by (FAT:
    // first cluster, 0 for the root).
    Repertoire_Driver(Driver* driver, uint64_t identifier);
    // Iterators must be deleted before their directory.
    ~Repertoire_Driver() override;

    // Returns an owned iterator registered in this directory.
    IO_DirIterator* openIterator() override;
    // Writes pending changes; nothing to write here.
    bool writeBack() override;
    uint64_t getIdentifier() override;
    // Calls writeBack.
    bool close() override;

    // The highest index + 1.
    virtual uint64_t getEntryCount() = 0;
    // The owned entry at cursor, or null past the end. May move cursor
    // forward to the index of the entry it returns (over free slots).
    virtual IO_DirEntry* getEntry(uint64_t& cursor) = 0;
    // Entries under the name mode: with capability 0x200 one of each
    // long/short twin, else getEntryCount().
    virtual uint64_t countEntries();
    // Nothing but "." and "..".
    virtual bool isEmpty() = 0;
    // Creates the entry and answers the new file, open in mode 4, with key
    // its getIdentifier(); the driver enters it in its open-file table.
    // rights may be null; shortName, may be null, is a wanted 8.3 name
    // that FAT honours and others ignore. Here: ENOSYS.
    virtual Fichier_Driver* createEntry(const char* name, IO_DirEntry::T_FileType type,
                                        uint64_t& key, const IO_FileRights* rights,
                                        const char* shortName);
    // Here: ENOSYS.
    virtual bool createDirectory(const char* name, const IO_FileRights* rights,
                                 const char* shortName);
    // Removes the entry of that key (getIdentifier()). Here: ENOSYS.
    virtual bool removeEntry(uint64_t key);
    // The entry at index is the 8.3 twin of a long-named one (capability
    // 0x200). Here: false.
    virtual bool isAliasEntry(uint64_t index);
    // Here: ENOSYS.
    virtual bool setEntryRights(const char* name, const IO_FileRights* rights);

    // For the filesystems, after they changed the entry list.
    void notifyEntryInserted(uint64_t index);
    void notifyEntryRemoved(uint64_t index);
    // to counts before the removal at from.
    void notifyEntryMoved(uint64_t from, uint64_t to);

    // For DirIteratorDriver's constructor and destructor.
    void addIterator(DirIteratorDriver* iterator);
    void removeIterator(DirIteratorDriver* iterator);

    Driver* getDriver() const;

    uint64_t identifier;
    // Changes that writeBack must still write; set and cleared by the
    // filesystem. The save-onto-itself mode keeps such a directory open.
    bool pendingWrite;
    BasicArray<DirIteratorDriver*, DirIteratorDriver* const> iterators;   // not owned
};

#endif
