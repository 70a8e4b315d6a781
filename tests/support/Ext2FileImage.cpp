// Ext2FileImage.cpp -- filled ext2 images and a writable mount over them.
#include "support/Ext2FileImage.h"

#include <cstdio>
#include <cstdlib>

#include "filesystems/driver/Fichier_Driver.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"

// The option strings start with "none" to clear the mke2fs default feature set, so only the
// features listed apply.
const char* const kExt2Blocks1K = "-b 1024 -I 128 -O none,ext_attr,filetype,sparse_super";
const char* const kExt4Blocks1K =
    "-b 1024 -I 256 -O none,ext_attr,filetype,extent,sparse_super,large_file,huge_file,"
    "metadata_csum,64bit,inline_data";
const char* const kExt4NoChecksum =
    "-b 1024 -I 256 -O none,ext_attr,filetype,extent,sparse_super,large_file";

std::string readAll(Fichier_Driver* file)
{
    // The size comes from getSize, but reading starts at the current position; the resize trims
    // the string to what was actually read.
    std::string bytes(file->getSize(), '\0');
    uint64_t got = file->read(&bytes[0], bytes.size());
    bytes.resize(got);
    return bytes;
}

std::string pattern(size_t length, unsigned seed)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; i++)
        bytes[i] = (char)((i * 131 + seed * 7 + (i >> 10)) & 0xFF);
    return bytes;
}

// Files at every level of a block map, sparse ones with holes under each
// indirect level, written with dd so that mke2fs keeps the holes.
const char* const kBlockMapFiles =
    "head -c 12288 /dev/urandom > f12 && head -c 13312 /dev/urandom > f13 && "
    "head -c 275456 /dev/urandom > f269 && truncate -s 70M sparse && "
    "for s in 5 100 2000 66000 69000; do head -c 1024 /dev/urandom | "
    "dd of=sparse bs=1024 seek=$s conv=notrunc 2>/dev/null; done";

// Six islands make a depth-1 tree; four islands fill the root (a size set
// past them adds a trailing hole); a small file stays inline.
const char* const kExtentFiles =
    "head -c 40960 /dev/urandom > plain && truncate -s 100K six && "
    "for s in 1 10 20 30 40 50; do head -c 2048 /dev/urandom | "
    "dd of=six bs=1024 seek=$s conv=notrunc 2>/dev/null; done && "
    "for s in 0 10 20 30; do head -c 1024 /dev/urandom | "
    "dd of=four bs=1024 seek=$s conv=notrunc 2>/dev/null; done && "
    "head -c 30 /dev/urandom > tiny && head -c 2048 /dev/urandom > un";

std::string fiftyByteLink()
{
    // "/" plus 49 characters gives the 50-byte target.
    return "/" + std::string(49, 'a');
}

std::string extentScript()
{
    // Each debugfs command ends in a newline; the long link's target is "/" plus 100 characters,
    // 101 bytes.
    return "punch /un 0\nfallocate /un 0 99\nsif /un size 102400\nsymlink fast " + fiftyByteLink() +
           "\nsymlink long /" + std::string(100, 'b') + "\nmknod dev c 1 3\nmknod fifo p\n";
}

std::string islandFile(const std::string& name, unsigned count, unsigned blockSize)
{
    // Island i is written at i × 2 × blockSize, leaving a one-block hole after it; with 1024-byte
    // blocks the islands start at 0, 2048 and 4096. The name is placed inside a single-quoted
    // Python program, so it must contain no quotes.
    std::string step = std::to_string(2 * blockSize);
    return "python3 -c 'import os\nwith open(\"" + name + "\", \"wb\") as f:\n"
           "    for i in range(" + std::to_string(count) + "):\n"
           "        f.seek(i * " + step + ")\n"
           "        f.write(os.urandom(" + std::to_string(blockSize) + "))\n'";
}

bool FileImage::make(const std::string& options, const std::string& fill, const std::string& script,
                     uint64_t sizeKiB)
{
    path = scratch.file("image");
    std::string source = scratch.file("src");
    // The fill commands run with the source directory as the working directory; its contents
    // become the image's root through makeExt2Image.
    if (runCommand("mkdir -p " + shellQuote(source) + " && cd " + shellQuote(source) + " && " +
                   fill) != 0)
        return false;
    std::string output;
    if (!makeExt2Image(path, sizeKiB, options, "", source, &output))
        return false;
    // An empty script skips the debugfs step.
    return script.empty() || change(script);
}

bool FileImage::change(const std::string& script)
{
    std::string commands = scratch.file("script");
    // The script goes to a file for debugfs -f. debugfs output is discarded, and only its exit
    // status decides the result.
    FILE* file = fopen(commands.c_str(), "w");
    if (file == nullptr)
        return false;
    fputs(script.c_str(), file);
    fclose(file);
    int status = -1;
    commandOutput(findTool("debugfs") + " -w -f " + shellQuote(commands) + " " + shellQuote(path) +
                      " >/dev/null 2>&1",
                  &status);
    return status == 0;
}

uint64_t FileImage::inode(const std::string& name)
{
    std::string text = debugfsRequest(path, "stat /" + name);
    size_t at = text.find("Inode: ");
    // "Inode: " is 7 characters, so strtoull reads the number that follows; a missing entry gives
    // 0.
    return at == std::string::npos ? 0 : strtoull(text.c_str() + at + 7, nullptr, 10);
}

std::string FileImage::dump(const std::string& name)
{
    std::string out = scratch.file("dumped");
    // Removing the old dump keeps an earlier file's bytes from being read when this dump writes
    // nothing.
    remove(out.c_str());
    debugfsRequest(path, "dump /" + name + " " + out);
    // debugfs dumps all of an inline file's data area, not just its size.
    std::string bytes = readWholeFile(out);
    std::string text = stat(name);
    size_t at = text.find("Size: ");
    // "Size: " is 6 characters. Without a size, the dumped bytes are kept as they are; the size
    // can only shorten the result, never lengthen it.
    uint64_t size = at == std::string::npos ? bytes.size() : strtoull(text.c_str() + at + 6, nullptr, 10);
    if (size < bytes.size())
        bytes.resize(size);
    return bytes;
}

std::string FileImage::stat(const std::string& name)
{
    return debugfsRequest(path, "stat /" + name);
}

std::string FileImage::extents(const std::string& name)
{
    return debugfsRequest(path, "ex /" + name);
}

Mount::Mount(const std::string& path)
{
    // The support is opened before the driver is built on it. failed is passed by address, so the
    // driver can set it.
    support = new ImageFileSupport(path);
    support->ensureOpen();
    driver = new Ext2_Driver(support, &failed, nullptr, false);
}

Mount::~Mount()
{
    // The driver is released before the support; release clears the pointer, so a prior
    // flushAndRelease leaves nothing to release twice.
    release();
    support->releaseOrClose();
    support->release(0);
}

void Mount::release()
{
    if (driver != nullptr)
        driver->release();
    driver = nullptr;
}

Fichier_Driver* Mount::open(uint64_t inode, unsigned mode, IO_DirEntry::T_FileType type)
{
    return driver->openFileById(inode, 0, mode, inode, type);
}

bool Mount::close(Fichier_Driver* file)
{
    // closeDriverFile gets the address of this local copy, so the caller's pointer is left as it
    // was.
    return driver->closeDriverFile(&file);
}

bool Mount::flushAndRelease()
{
    // The flush result is kept before release, so a failed flush is still reported though the
    // driver is released either way.
    bool ok = driver->flush();
    release();
    return ok;
}
