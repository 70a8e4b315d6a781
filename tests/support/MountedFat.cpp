// MountedFat.cpp -- FAT images under the FAT driver.
#include "support/MountedFat.h"

#include <cstring>

#include "filesystems/fat/FAT12_Driver.h"
#include "filesystems/fat/FAT16_Driver.h"
#include "filesystems/fat/FAT32_Driver.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_File.h"
#include "support/ImageFileSupport.h"

// failed starts true, and only the driver constructor, which gets its address, can clear it. An
// image that does not open leaves driver null, code 0 and get() null.
MountedFat::MountedFat(const std::string& image, int bits, bool readOnly)
    : support(new ImageFileSupport(image)), driver(nullptr), failed(true), code(0)
{
    if (!support->isOpen() || support->ensureOpen() != nullptr)
        return;
    // Any width other than 12 or 16 picks FAT32.
    if (bits == 12)
        driver = new FAT12_Driver(support, &failed, readOnly);
    else if (bits == 16)
        driver = new FAT16_Driver(support, &failed, readOnly, true);
    else
        driver = new FAT32_Driver(support, &failed, readOnly, true);
    code = driver->errorCode;
}

MountedFat::~MountedFat()
{
    // driver is null when the image never opened, and then only the support is let go.
    if (driver != nullptr)
        DriverManager::release(driver);
    support->releaseOrClose();
    support->release(0);
}

std::string MountedFat::read(const std::string& path, bool* ok)
{
    if (ok != nullptr)
        *ok = false;
    IO_File* file = driver->openFile(path.c_str(), 0, nullptr, nullptr);
    if (file == nullptr)
        return "";
    // The string is sized from the file size, so a short read leaves trailing zero bytes and marks
    // the result bad.
    std::string bytes(file->getSize(), '\0');
    // An empty file skips read: done is 0, which matches size 0.
    uint64_t done = bytes.empty() ? 0 : file->read(&bytes[0], bytes.size());
    bool good = done == bytes.size() && driver->errorCode == 0;
    // closeFile is evaluated before good, so the file is always closed, and a failed close also
    // makes the result bad.
    good = driver->closeFile(&file) && good;
    if (ok != nullptr)
        *ok = good;
    return bytes;
}

bool MountedFat::write(const std::string& path, const std::string& bytes)
{
    IO_File* file = driver->openFile(path.c_str(), 4, nullptr, nullptr);
    if (file == nullptr)
        return false;
    uint64_t done = bytes.empty() ? 0 : file->write(bytes.data(), bytes.size());
    bool good = done == bytes.size();
    // As in read, closeFile runs even when the write came up short.
    return driver->closeFile(&file) && good;
}

std::vector<std::string> MountedFat::list(const std::string& path)
{
    std::vector<std::string> names;
    IO_Dir* directory = driver->openDirectory(path.c_str());
    if (directory == nullptr)
        return names;
    IO_DirIterator* walk = directory->openIterator();
    // Each entry belongs to the caller and is deleted once its name has been copied.
    while (IO_DirEntry* entry = walk->next()) {
        if (strcmp(entry->name, ".") != 0 && strcmp(entry->name, "..") != 0)
            names.push_back(entry->name);
        delete entry;
    }
    // The iterator is deleted before its directory is closed.
    delete walk;
    driver->closeDirectory(&directory);
    return names;
}
