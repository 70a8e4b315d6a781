// MemoryDriver.h -- a filesystem driver held in memory, of any driver kind
// and capabilities: what tests use in place of a host directory or a FAT,
// NTFS or ext2 volume. Planned failures come from a FaultInjectingDriver
// over it.
#ifndef TARVELKIT_TESTS_SUPPORT_MEMORY_DRIVER_H
#define TARVELKIT_TESTS_SUPPORT_MEMORY_DRIVER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filesystems/driver/Driver.h"

class IO_File;
class IO_Dir;

// Made with new and ended with release(), like every driver: the
// constructor registers it with the driver manager. Given a support, it
// works on it as a filesystem driver does: it holds uses of the support,
// the driver manager finds it as the support's driver and the mount table
// gives the support its mount names.
//
// Behaviour follows the interface contract: open modes and their gates,
// the capability bits (an operation whose bit is missing fails with
// 0x10000), ENOENT, ENOTDIR, EEXIST, ENOTEMPTY, a file held open refused
// with 0x1000C, named streams refused with 0x10007, writes beyond the
// capacity cut short with ENOSPC. Names compare without case when the
// capabilities hold 0x100. Paths may hold "." and "..".
class MemoryDriver : public Driver
{
public:
    // The capabilities default to 0x3F for the host kind and to
    // 0x8FF | 0x100 (FAT, NTFS) or 0x8FF (ext2) for the others. The data
    // lives in memory, never on the support: the driver is read-only for
    // the support (plain uses) unless readOnly is false, when it takes
    // locking uses like a writing filesystem and the support must be open.
    explicit MemoryDriver(int kind = 3, unsigned capabilities = kDefaultCapabilities,
                          Support_Bloc* support = nullptr, bool readOnly = true);
    ~MemoryDriver() override;

    static const unsigned kDefaultCapabilities = 0xFFFFFFFF;

    // Set-up and inspection for tests: they touch no error code and need
    // no capability. Parent directories are made as needed.
    void addDirectory(const std::string& path);
    void addFile(const std::string& path, const std::string& content);
    bool exists(const std::string& path);
    // The data of a file; empty when there is none.
    std::string content(const std::string& path);

    // Bytes that files may hold in all; the default is 1 GiB.
    void setCapacity(uint64_t bytes) { capacity_ = bytes; }
    void setBlockSize(uint32_t bytes) { blockSize_ = bytes; }
    void setCapabilities(unsigned capabilities) { capabilities_ = capabilities; }
    // Null: no label.
    void setVolumeName(const char* name);
    // What getCurrentDirectory answers, as is ("" or a missing directory
    // included); a path from changeDirectory replaces it.
    void setCurrentDirectoryText(const char* text);
    // A host over one drive of that name ("C:"): its paths are the drive
    // name, then '\' between names ("C:\a\b" is /a/b; '/' is read too),
    // and changeDirectory makes the current directory such a path.
    void setDriveName(const char* drive);
    // Names for which findEntry answers an entry though none exists, as if
    // the directory were full of them.
    void setPhantomNames(std::function<bool(const char* name)> isPhantom);
    // Set to true when the driver is deleted.
    void setDestroyedFlag(bool* flag) { destroyed_ = flag; }

    size_t openFileCount() const { return openFiles_.size(); }
    unsigned flushCount() const { return flushes_; }

    // The hooks of a driver over a support: this driver keeps its own path
    // operations and never reaches them; each fails with ENOSYS.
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

    // The plain operations of IO_Driver, in place of Driver's.
    IO_File* openSymLink(const char* path, unsigned mode, const char* stream,
                         const IO_FileRights* rights) override;
    IO_File* openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream, const IO_FileRights* rights) override;
    IO_File* openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream, const IO_FileRights* rights) override;
    IO_File* open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                  const char* stream, const IO_FileRights* rights,
                  const char* shortName = nullptr) override;
    bool closeDirectory(IO_Dir** holder) override;

    unsigned getCapabilities() override;
    const char* getLineSeparator() override;
    bool usesDosAttributes() override;
    bool setRights(const char* path, const IO_FileRights* rights) override;
    IO_FileRights* getRights(const char* path) override;
    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
    bool closeFile(IO_File** holder) override;
    bool removeFile(const char* path) override;
    bool removeDirectory(const char* path) override;
    bool checkAccess(const char* path, unsigned access) override;
    bool getFileType(const char* path, IO_DirEntry::T_FileType* type) override;
    bool makeDirectory(const char* path, const IO_FileRights* rights,
                       const char* shortName = nullptr) override;
    IO_Dir* openDirectory(const char* path) override;
    bool changeDirectory(const char* path) override;
    char* getCurrentDirectory() override;
    bool isAbsolutePath(const char* path) override;
    bool flush() override;
    uint64_t getFreeSize(const char* path) override;
    uint64_t getTotalSize(const char* path) override;
    uint32_t getBlockSize(const char* path) override;
    char* getVolumeName(const char* path) override;

    // One file or directory of the tree.
    struct Node
    {
        std::string name;
        IO_DirEntry::T_FileType type;
        std::string data;
        IO_FileRights rights;
        uint64_t identifier;
        uint64_t modificationTime;
        Node* parent;
        std::vector<std::shared_ptr<Node>> children;
    };

    // For the file, directory and entry classes of the driver.
    IO_DirEntry* makeEntry(const Node& node);
    bool isPhantom(const char* name) const { return isPhantom_ && isPhantom_(name); }
    std::shared_ptr<Node> findChild(const Node& directory, const char* name);
    uint64_t usedBytes() const;
    uint64_t capacity() const { return capacity_; }

private:
    // The node of a path, or null with errorCode set (ENOENT, ENOTDIR).
    // *wantsDirectory tells whether the path ended with '/'.
    std::shared_ptr<Node> resolve(const char* path, bool* wantsDirectory = nullptr);
    // The existing parent directory of a path and the last name in it.
    std::shared_ptr<Node> resolveParent(const char* path, std::string* leaf);
    std::shared_ptr<Node> addNode(const std::shared_ptr<Node>& parent, const std::string& name,
                                  IO_DirEntry::T_FileType type, const IO_FileRights* rights);
    std::string pathOf(const Node& node) const;
    // A path as the tree reads it: the drive name dropped and every '\'
    // read as '/' when the driver has one; else the path unchanged.
    std::string ownForm(const char* path) const;
    IO_FileRights defaultRights(IO_DirEntry::T_FileType type) const;
    // Test set-up: the node of a path, made with its parents when missing.
    std::shared_ptr<Node> ensure(const std::string& path, IO_DirEntry::T_FileType type);

    unsigned capabilities_;
    std::shared_ptr<Node> root_;
    std::string current_;
    std::string driveName_;
    bool currentIsNull_;
    uint64_t capacity_;
    uint32_t blockSize_;
    std::string volumeName_;
    bool hasVolumeName_;
    uint64_t nextIdentifier_;
    unsigned flushes_;
    bool* destroyed_;
    std::function<bool(const char* name)> isPhantom_;
    std::vector<std::pair<IO_File*, Node*>> openFiles_;
};

#endif
