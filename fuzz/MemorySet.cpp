/*
 * Cuts the input into numbered files held by one module-level memory driver, which every other
 * function here uses, so load must come first and release last. openFirstFile wraps the first file
 * in a Fichier; that set's next-file callback calls enterNextFile, which opens the file at the
 * set's current index and makes it current.
 */
#include "fuzz/MemorySet.h"

#include <cstdio>
#include <cstring>

#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_File.h"
#include "support/MemoryDriver.h"

namespace memoryset {

namespace {

MemoryDriver* driver;
uint32_t fileCount;

void ignoreMessage(const char*) {}

}  // namespace

bool load(const uint8_t* data, size_t size, size_t sizesOffset, int driverKind)
{
    if (size < 1 || size > 8 * 1024 * 1024)
        return false;
    // A first byte of 0x06 has low bits 2, giving 3 files whose sizes take the 12 bytes from
    // sizesOffset.
    uint32_t count = (data[0] & 3) + 1;
    size_t offset = sizesOffset + 4 * count;
    if (size < offset)
        return false;
    driver = new MemoryDriver(driverKind);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length;
        // Sizes are read in the host's byte order.
        memcpy(&length, data + sizesOffset + 4 * i, 4);
        size_t left = size - offset;
        if (length > left || i + 1 == count)
            length = uint32_t(left);
        driver->addFile(fileName(i), std::string(reinterpret_cast<const char*>(data + offset), length));
        offset += length;
    }
    fileCount = count;
    return true;
}

void release()
{
    driver->release();
    driver = nullptr;
}

MemoryDriver* files()
{
    return driver;
}

std::string fileName(uint32_t index)
{
    char name[32];
    snprintf(name, sizeof(name), "/SET.%03u", index);
    return name;
}

Fichier* openFirstFile(int (*nextFile)(Fichier*))
{
    IO_File* first = driver->openFile(fileName(0).c_str(), 0, nullptr, nullptr);
    if (first == nullptr)
        return nullptr;
    return new Fichier(0, fileName(0).c_str(), first, nextFile, ignoreMessage, nullptr);
}

IO_File* enterNextFile(Fichier* set)
{
    uint32_t index = set->getFileIndex();
    IO_File* file = index < fileCount
        ? driver->openFile(fileName(index).c_str(), 0, nullptr, nullptr) : nullptr;
    // The set's error callback is told, and the file is still made current, even when it is null.
    if (file == nullptr)
        set->callFonctionErreur("missing file", 0);
    set->setCurrentFile(fileName(index).c_str(), file);
    return file;
}

}  // namespace memoryset
