// ToyFilesystem.h -- the least filesystem over a support that the generic
// driver can stand on: flat in-memory directories, file data in clusters
// of a MemorySupport, a bitmap allocator, a dirty flag. The tests of the
// generic driver, its files, directories and iterators use it.
#ifndef TARVELKIT_TESTS_SUPPORT_TOY_FILESYSTEM_H
#define TARVELKIT_TESTS_SUPPORT_TOY_FILESYSTEM_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/BitMap.h"
#include "filesystems/driver/BlockList.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Fichier_Generique.h"
#include "filesystems/driver/Repertoire_Driver.h"

class MemorySupport;

// Identities are kept apart as on FAT: an entry's identifier field is its
// node number (what openFileById and openDirectoryById take), while its
// getIdentifier() is a key of directory and slot serial (what the
// open-file table and removeEntry take).
class ToyDriver : public Driver
{
public:
    // One slot of a directory; slots never stay empty: removals close up.
    struct Slot
    {
        std::string name;
        uint64_t node;
        uint64_t serial;    // stable while the slot lives
        bool longName;      // listed only with long names on (0x200)
        bool alias;         // 8.3 twin, listed only with long names off
    };
    struct Node
    {
        IO_DirEntry::T_FileType type;
        uint64_t size;
        BlockList::T_Runs runs;
        uint64_t totalBlocks;
        IO_FileRights rights;
        std::vector<Slot> slots;   // directories: "." and ".." first
    };

    static constexpr uint64_t kRootNode = 1;
    static constexpr unsigned kDefaultCapabilities = 0x8FF;

    // The support must be open unless readOnly. Clusters are
    // sectorsPerCluster sectors from sector 0; cluster 0 is never given.
    ToyDriver(MemorySupport* support, uint32_t sectorsPerCluster, bool readOnly = false);
    ~ToyDriver() override;

    // Set-up and inspection for tests (no capability, no error code).
    uint64_t addDirectory(const std::string& path);
    // The data goes to freshly allocated clusters on the support.
    uint64_t addFile(const std::string& path, const std::string& data);
    // A file over given runs (holes, uninitialised runs), size in bytes.
    uint64_t addFileOver(const std::string& path, const BlockList& blocks, uint64_t size);
    std::string content(const std::string& path);
    Node* node(uint64_t number);
    uint64_t nodeOf(const std::string& path);
    // Moves the slot at from to before the slot at to (to counted before
    // the removal), telling the iterators.
    void moveSlot(uint64_t directoryNode, uint64_t from, uint64_t to);
    // Inserts a file slot at index, telling the iterators.
    void insertSlot(uint64_t directoryNode, uint64_t index, const std::string& name);
    void removeSlot(uint64_t directoryNode, uint64_t index);

    unsigned capabilities = kDefaultCapabilities;
    bool failDirtyMark = false;
    bool failFree = false;
    bool failDirectoryWrite = false;  // writeBack of changes fails
    std::vector<bool> dirtyCalls;     // each setVolumeDirty, in order
    unsigned directoryWrites = 0;     // writeBack of a directory with changes
    std::string lastShortName;        // the hint of the last creation
    BitMap used;

    unsigned getCapabilities() override;
    bool flush() override;
    Fichier_Driver* openFileById(uint64_t identifier, uint64_t size, unsigned mode, uint64_t key,
                                 IO_DirEntry::T_FileType type) override;
    Repertoire_Driver* openDirectoryById(uint64_t identifier) override;
    uint64_t getRootDirectoryId() override;
    bool readClusters(uint64_t first, uint64_t count, void* buffer) override;
    bool writeClusters(uint64_t first, uint64_t count, const void* buffer) override;
    uint32_t getClusterSize() override;
    uint64_t getClusterCount() override;
    uint32_t allocateClusters(uint64_t& goal, uint32_t count, int mode) override;
    bool freeClusters(uint64_t first, uint64_t count) override;
    bool resetBadClusters() override;
    bool setVolumeDirty(bool dirty) override;

    MemorySupport* memory;
    uint32_t sectorsPerCluster;
    std::map<uint64_t, Node> nodes;
    uint64_t nextNode = 2;
    uint64_t nextSerial = 1;

private:
    uint64_t addNode(const std::string& path, IO_DirEntry::T_FileType type);
};

class ToyDirectory : public Repertoire_Driver
{
public:
    ToyDirectory(ToyDriver* driver, uint64_t node);

    IO_DirEntry* findEntry(const char* name) override;
    bool writeBack() override;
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

    ToyDriver* toy;

private:
    IO_DirEntry* makeEntry(const ToyDriver::Slot& slot);
    ToyDriver::Node& self();
};

// A regular file: extends through its block list, truncates to 0, and
// writes its size and runs back into its node on flush.
class ToyFile : public Fichier_Generique
{
public:
    ToyFile(ToyDriver* driver, unsigned openMode, uint64_t size, BlockList* blocks,
            uint64_t node);

    uint64_t write(const void* data, size_t length) override;
    bool truncate() override;
    bool flush() override;

    uint64_t node;
};

// An opened MemorySupport with a writing toy driver on it; both go with
// the volume.
struct ToyVolume
{
    explicit ToyVolume(uint64_t sectorCount = 1024, uint32_t sectorsPerCluster = 2);
    ~ToyVolume();
    ToyVolume(const ToyVolume&) = delete;
    ToyVolume& operator=(const ToyVolume&) = delete;

    MemorySupport* support;
    ToyDriver* driver;
};

#endif
