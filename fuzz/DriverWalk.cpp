// DriverWalk.cpp -- the bounded walk of the mount targets.
#include "fuzz/DriverWalk.h"

#include <cstring>
#include <string>

#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "fuzz/FuzzStop.h"

namespace {

// The root is depth 0 and recursion stops once depth reaches 12, so at most 13 directory levels
// are listed.
const int kMaxDepth = 12;
// A single count for the whole walk, kept in Walk and shared by every recursive call; "." and ".."
// entries count too.
const unsigned kMaxEntries = 2000;
const uint64_t kMaxFileBytes = 256 * 1024;

struct Walk
{
    IO_Driver* driver;
    unsigned entries = 0;
};

void readFile(Walk& walk, const std::string& path)
{
    IO_File* file = walk.driver->openFile(path.c_str(), 0, nullptr, nullptr);
    if (file == nullptr)
        return;
    // The bytes are thrown away, so one static buffer serves every call; reading only drives the
    // filesystem code.
    static char buffer[64 * 1024];
    uint64_t left = kMaxFileBytes;
    while (left != 0) {
        size_t chunk = left < sizeof(buffer) ? size_t(left) : sizeof(buffer);
        uint64_t done = file->read(buffer, chunk);
        // Zero ends the file, and a count larger than asked for is taken as a failure rather than
        // subtracted from left.
        if (done == 0 || done > chunk)
            break;
        left -= done;
    }
    walk.driver->closeFile(&file);
}

void listDirectory(Walk& walk, const std::string& path, int depth)
{
    IO_Dir* directory = walk.driver->openDirectory(path.c_str());
    if (directory == nullptr)
        return;
    IO_DirIterator* iterator = directory->openIterator();
    while (iterator != nullptr && walk.entries < kMaxEntries) {
        IO_DirEntry* entry = iterator->next();
        if (entry == nullptr)
            break;
        ++walk.entries;
        bool dots = strcmp(entry->name, ".") == 0 || strcmp(entry->name, "..") == 0;
        // The root gives "/name" and any other directory gives "path/name", so no double slash
        // appears.
        std::string child = (path == "/" ? "/" : path + "/") + entry->name;
        IO_DirEntry::T_FileType type = entry->type;
        // The entry is freed before any recursion, so its name and type are copied out first.
        delete entry;
        if (dots)
            continue;
        if (type == IO_DirEntry::kFileDirectory) {
            if (depth < kMaxDepth)
                listDirectory(walk, child, depth + 1);
        } else if (type == IO_DirEntry::kFileRegular) {
            readFile(walk, child);
        }
    }
    delete iterator;
    walk.driver->closeDirectory(&directory);
}

}  // namespace

void walkDriver(IO_Driver* driver)
{
    Walk walk;
    walk.driver = driver;
    listDirectory(walk, "/", 0);
}

ImageSupport::ImageSupport(const uint8_t* bytes, size_t length)
    : Support_Bloc(512, 0, kImageSectors, 0, 0, 0, 0, 0xF8, 0x80), data(bytes), size(length)
{
    writable = false;
}

bool ImageSupport::readSectors(uint64_t first, uint32_t count, void* buffer, ErrorCallback)
{
    // Written as a subtraction so first + count cannot wrap: first 16380 with count 4 passes, but
    // count 5 fails.
    if (first > kImageSectors || count > kImageSectors - first)
        return false;
    uint64_t start = first * 512, bytes = uint64_t(count) * 512;
    // Input bytes inside the range, with zeros after them: with size 1000, first 1 and count 2,
    // start is 512 and 488 bytes are copied, then 536 zeros.
    uint64_t given = start >= size ? 0 : (size - start < bytes ? size - start : bytes);
    if (given != 0)
        memcpy(buffer, data + start, size_t(given));
    memset(static_cast<uint8_t*>(buffer) + given, 0, size_t(bytes - given));
    return true;
}

bool ImageSupport::writeSectors(uint64_t, uint32_t, const void*, ErrorCallback)
{
    return false;
}

namespace {

struct MountRun
{
    ImageSupport* support;
    VolumeMount mount;
};

void mountGuarded(void* context)
{
    MountRun* run = static_cast<MountRun*>(context);
    // The walk runs only when the mount clears failed; a mount that leaves it untouched counts as
    // failed.
    bool failed = true;
    IO_Driver* driver = run->mount(run->support, &failed);
    if (driver == nullptr)
        return;
    if (!failed)
        walkDriver(driver);
    driver->release();
}

}  // namespace

void mountAndWalk(const uint8_t* data, size_t size, VolumeMount mount)
{
    // Less than one sector, or more than 16384 sectors of 512 bytes (8 MiB), is skipped.
    if (size < 512 || size > ImageSupport::kImageSectors * 512)
        return;
    // The support is made and released outside the guarded call, so a fatal stop inside the mount
    // or walk cannot leave it behind.
    MountRun run = { new ImageSupport(data, size), mount };
    run.support->ensureOpen();
    runUntilStop(mountGuarded, &run);
    run.support->releaseOrClose();
    run.support->release(0);
}
