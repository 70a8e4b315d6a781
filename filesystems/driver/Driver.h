// Driver.h -- a filesystem driver over a support: the common base of the
// FAT, NTFS and ext2 drivers. It answers every path operation once, over a
// few hooks that each filesystem supplies, and keeps the tables of open
// files and directories and the on-disk dirty mark.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_DRIVER_H
#define TARVELKIT_FILESYSTEMS_DRIVER_DRIVER_H

#include <cstdint>

#include "foundation/AlignedBuffer.h"
#include "foundation/BasicArray.h"
#include "imaging/io/IO_Driver.h"

class Fichier_Driver;
class Repertoire_Driver;
class Support_Bloc;

// Error codes of the drivers over a support; each filesystem adds its own
// range above (FAT 0x30000, NTFS 0x40000, ext2 0x50000).
enum DriverErrorCode {
    kDriverBadSectorRead = 0x20000,
    kDriverBadSectorWrite = 0x20001,
    kDriverReadIncomplete = 0x20002,     // the block list ends before the size
    kDriverModifyIncomplete = 0x20003,   // same, for a write in place
    kDriverWriteIncomplete = 0x20004,    // an extending write stopped short
    kDriverSparseNotZero = 0x20005,      // data over a hole or uninitialised run
    kDriverSparseDirectory = 0x20006,
    kDriverUninitialisedDirectory = 0x20007,
    kDriverBadSectorSize = 0x20008,
    kDriverReadOnly = 0x20009,
    kDriverSyncFailed = 0x2000A      // a sync of the support failed
};

// The driver holds one use of its support for each use held on it: a new
// driver holds one of each, acquire takes one more of each, and a release
// that leaves the driver alive gives one back. The last use goes with the
// driver's destructor. A writing driver takes locking uses, so the support
// stays open as long as the driver lives; a read-only driver takes plain
// uses. A driver may work on no support (tests).
//
// Two identities must not be mixed: the hooks openFileById and
// openDirectoryById take an entry's identifier field (FAT: the first
// cluster), while the open-file table is keyed by the entry's
// getIdentifier() (FAT: directory and slot), which stays the same while the
// file has no cluster yet.
//
// Dirty-mark protocol: startModification before the first change of a
// mount; markModified after a failure or a flush in the middle of a change,
// which keeps the mark to the end; endModification, called last by each
// filesystem's flush, clears it unless it must be kept. A volume found
// dirty at mount (dirtyMarkSet and keepDirty set by the filesystem) is
// never cleaned. The support is synced around each step, as the
// filesystems' own tools do: dirty mark, sync, changes, sync, clean mark,
// sync; a power cut then leaves either the mark or every change.
class Driver : public IO_Driver
{
public:
    // One open file; key is the entry's getIdentifier().
    struct T_OpenedFile
    {
        uint64_t key;
        Fichier_Driver* file;
    };
    // One open directory object, shared by every user of that identifier.
    struct T_OpenedDir
    {
        uint64_t identifier;
        int useCount;
        Repertoire_Driver* directory;
    };
    typedef BasicArray<T_OpenedFile, T_OpenedFile const> T_OpenedFiles;
    typedef BasicArray<T_OpenedDir, T_OpenedDir const> T_OpenedDirs;

    // kind: 1-5. Takes a use of support (may be null): a locking use, for
    // which the support must already be open, unless readOnly.
    Driver(int kind, Support_Bloc* support, bool readOnly);
    ~Driver() override;

    // The operations of IO_Driver, built over the hooks below.
    IO_Driver* acquire() override;
    bool release() override;
    // support, for the kinds of the filesystem drivers only.
    Support_Bloc* getSupport() override;
    const char* getLineSeparator() override;
    bool setRights(const char* path, const IO_FileRights* rights) override;
    IO_FileRights* getRights(const char* path) override;
    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
    IO_File* openSymLink(const char* path, unsigned mode, const char* stream,
                         const IO_FileRights* rights) override;
    IO_File* openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream, const IO_FileRights* rights) override;
    IO_File* openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream, const IO_FileRights* rights) override;
    IO_File* open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                  const char* stream, const IO_FileRights* rights,
                  const char* shortName = nullptr) override;
    bool closeFile(IO_File** holder) override;
    bool removeFile(const char* path) override;
    bool removeDirectory(const char* path) override;
    bool checkAccess(const char* path, unsigned access) override;
    bool getFileType(const char* path, IO_DirEntry::T_FileType* type) override;
    bool makeDirectory(const char* path, const IO_FileRights* rights,
                       const char* shortName = nullptr) override;
    IO_Dir* openDirectory(const char* path) override;
    bool closeDirectory(IO_Dir** holder) override;
    bool changeDirectory(const char* path) override;
    char* getCurrentDirectory() override;
    bool isAbsolutePath(const char* path) override;
    // Flushes every open file and directory; each filesystem's flush calls
    // this first, writes its own metadata, then calls endModification.
    bool flush() override;
    // The support's size, not the filesystem's.
    uint64_t getTotalSize(const char* path) override;
    uint32_t getBlockSize(const char* path) override;
    const char* getErrorText() override;

    // closeFile and closeDirectory for the driver's own objects; the holder
    // is emptied first.
    bool closeDriverFile(Fichier_Driver** holder);
    bool closeDriverDirectory(Repertoire_Driver** holder);
    // Some file or directory is open (or kept open by deferWrites).
    bool hasOpenObjects() const;

    // The hooks of each filesystem.
    //
    // Opens the file whose entry gives identifier (FAT: first cluster;
    // NTFS: record; ext2: inode), size and key (getIdentifier()). Must
    // refuse a key already open with 0x1000C and enter the new file with
    // addOpenFile.
    virtual Fichier_Driver* openFileById(uint64_t identifier, uint64_t size, unsigned mode,
                                         uint64_t key, IO_DirEntry::T_FileType type) = 0;
    // Must answer the shared object of findOpenDirectory(identifier, true)
    // when there is one, else build the directory and enter it with
    // addOpenDirectory.
    virtual Repertoire_Driver* openDirectoryById(uint64_t identifier) = 0;
    virtual uint64_t getRootDirectoryId() = 0;
    // Failures leave the error code set (0x20000, 0x20001 for bad sectors).
    virtual bool readClusters(uint64_t first, uint64_t count, void* buffer) = 0;
    virtual bool writeClusters(uint64_t first, uint64_t count, const void* buffer) = 0;
    // Bytes per cluster (block).
    virtual uint32_t getClusterSize() = 0;
    virtual uint64_t getClusterCount() = 0;
    // Allocates one run of at most count clusters near goal and answers its
    // length (0 when none is free); goal comes back as the run's first
    // cluster. mode: 0 near the goal, 1 and 2 the wider searches that
    // BlockList::grow falls back to.
    virtual uint32_t allocateClusters(uint64_t& goal, uint32_t count, int mode) = 0;
    virtual bool freeClusters(uint64_t first, uint64_t count) = 0;
    // Forgets the filesystem's list of bad clusters.
    virtual bool resetBadClusters() = 0;
    // An owned copy (free()) of one support sector holding the boot
    // sector, or null; null here.
    virtual unsigned char* readBootSector();
    // Replaces the boot sector (and its copy when alsoCopy); false here.
    virtual bool setBootSector(const unsigned char* sector, bool alsoCopy);
    // Writes or clears the filesystem's own dirty state.
    virtual bool setVolumeDirty(bool dirty) = 0;

    // Makes what the driver wrote reach the medium; false, with the flush
    // to come failing, when the support's sync failed.
    bool syncSupport();
    // The dirty-mark protocol, see above. endModification takes the
    // flush's result so far and answers it, false when a sync failed (the
    // error is then kDriverSyncFailed unless one was already reported).
    void startModification();
    void markModified();
    bool endModification(bool ok);

    // The table of open files.
    Fichier_Driver* findOpenFile(uint64_t key) const;
    void addOpenFile(uint64_t key, Fichier_Driver* file);
    // The table of open directories. countUse raises the use count of the
    // object found.
    Repertoire_Driver* findOpenDirectory(uint64_t identifier, bool countUse);
    // Enters a new object with use count 1.
    void addOpenDirectory(uint64_t identifier, Repertoire_Driver* directory);

    // Opens the directory that holds the last name of path, null with the
    // error set on failure; the caller closes it with closeDriverDirectory.
    // Each out may be null: parent (owned text) the path of that directory,
    // lastName (owned) the last name, empty for "/" or a path ending with
    // '/'; trailingSlash, when asked, tells that the path ended with '/'
    // and then the last name is taken before the slashes. "." and ".." are
    // looked up as names.
    Repertoire_Driver* resolvePath(const char* path, char** parent, char** lastName,
                                   bool* trailingSlash);
    // The directory name in directory, opened; ENOTDIR when it is another
    // kind of entry.
    Repertoire_Driver* openSubdirectory(Repertoire_Driver* directory, const char* name);
    // Opens name in directory with mode; mode 4 creates it when absent
    // (rights and shortName, a wanted 8.3 name, go to createEntry).
    Fichier_Driver* openInDirectory(Repertoire_Driver* directory, const char* name, unsigned mode,
                                    IO_DirEntry::T_FileType type, const IO_FileRights* rights,
                                    const char* shortName);

    // The support of driver when it is a driver over a support, else null
    // (the host driver, any driver of another class).
    static Support_Bloc* supportOf(IO_Driver* driver);

    Support_Bloc* support;         // the driver holds uses of it, see above
    AlignedBuffer clusterBuffer;   // one cluster at least, allocated by each filesystem
    bool dirtyMarkSet;             // the on-disk mark is set (by us or found set)
    bool keepDirty;                // the mark must stay at the end
    bool volumeFlagBusy;           // guard of setVolumeDirty against re-entry
    bool syncFailed;               // a sync failed since the last flush
    uint64_t currentDirectoryId;   // set to the root by each filesystem
    uint32_t operationDepth;       // modifying operations under way
    // Save-onto-itself mode: files and directories with changes stay open
    // after their close, removals are refused, flush writes them all.
    bool deferWrites;
    char* currentDirectory;        // owned, "/" at first
    T_OpenedFiles openFiles;
    T_OpenedDirs openDirectories;
    bool readOnly;                 // write paths refuse with 0x20009

private:
    // The use flags of the support for this driver.
    unsigned supportFlags() const;
    // Closes parent after a main step; answers ok, or false when the close
    // failed (its error then stands unless the main step failed first).
    bool closeParent(Repertoire_Driver** parent, bool ok);
};

#endif
