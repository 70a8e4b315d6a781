// Ext2FileImage.h -- ext2/3/4 images filled from a directory and a
// debugfs script, with debugfs as the oracle of their files, and a
// writable mount of the driver over them.
#ifndef TARVELKIT_TESTS_SUPPORT_EXT2_FILE_IMAGE_H
#define TARVELKIT_TESTS_SUPPORT_EXT2_FILE_IMAGE_H

#include <cstdint>
#include <string>

#include "filesystems/ext2/Ext2_Driver.h"
#include "support/ImageFileSupport.h"
#include "support/TestPaths.h"

class Fichier_Driver;

// mke2fs options: ext2 without extents, ext4 with checksums and inline
// data, ext4 without checksums (for damaged copies); all 1 KiB blocks.
extern const char* const kExt2Blocks1K;
extern const char* const kExt4Blocks1K;
extern const char* const kExt4NoChecksum;
// Fill commands: f12, f13, f269 and a 70 MiB "sparse" with data under
// every indirect level; "plain", "six" (six islands, a depth-1 tree),
// "four" (four islands), "tiny" (30 bytes, inline) and "un".
extern const char* const kBlockMapFiles;
extern const char* const kExtentFiles;
// The debugfs lines that add to kExtentFiles: "un" emptied into 100
// uninitialised blocks, the links "fast" (50 bytes) and "long" (101), "dev" (char 1 3)
// and "fifo".
std::string extentScript();
std::string fiftyByteLink();
// A fill command for a file of count one-block islands two blocks apart:
// each island an extent of its own, so that enough of them make a tree of
// several levels (800 in 1 KiB blocks: depth 2).
std::string islandFile(const std::string& name, unsigned count, unsigned blockSize = 1024);

// Reads the whole file from its position.
std::string readAll(Fichier_Driver* file);
// Bytes that differ from block to block.
std::string pattern(size_t length, unsigned seed);

// The image lives in its own scratch directory.
struct FileImage
{
    ScratchDirectory scratch;
    std::string path;

    // fill: shell commands run in the source directory; script: debugfs
    // -w commands, one a line. False when a tool fails.
    bool make(const std::string& options, const std::string& fill, const std::string& script = "",
              uint64_t sizeKiB = 8192);
    // debugfs -w script lines on the finished image.
    bool change(const std::string& script);
    // The inode number of /name; 0 when absent.
    uint64_t inode(const std::string& name);
    std::string dump(const std::string& name);
    std::string stat(const std::string& name);
    std::string extents(const std::string& name);
};

// A driver over an image file, open for writing.
struct Mount
{
    ImageFileSupport* support = nullptr;
    Ext2_Driver* driver = nullptr;
    bool failed = true;

    explicit Mount(const std::string& path);
    ~Mount();
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    void release();
    // Keyed by the inode number.
    Fichier_Driver* open(uint64_t inode, unsigned mode,
                         IO_DirEntry::T_FileType type = IO_DirEntry::kFileRegular);
    bool close(Fichier_Driver* file);
    bool flushAndRelease();
};

#endif
