// ImageFileSupport.cpp -- a support over an image file.
#include "support/ImageFileSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failed open (descriptor -1) or a failed fstat gives 0 sectors. A partial last sector is
// dropped.
uint64_t fileSectors(int descriptor, uint16_t sectorSize)
{
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0)
        return 0;
    return (uint64_t)status.st_size / sectorSize;
}

}  // namespace

ImageFileSupport::ImageFileSupport(const std::string& path, uint16_t sectorSize)
    : Support_Bloc(sectorSize, 0, 0, 63, 255, 0, 0, 0xF8, 0x80),
      descriptor(::open(path.c_str(), O_RDWR))
{
    uint64_t sectors = fileSectors(descriptor, sectorSize);
    setSectorCount(sectors);
    // Cylinders are rounded down: 2097152 sectors give 130.
    setCylinders(sectors / (255 * 63));
}

ImageFileSupport::~ImageFileSupport()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

// The read succeeds only if all count sectors are transferred, so a read that runs past the end of
// the file fails. The callback is not used.
bool ImageFileSupport::readSectors(uint64_t first, uint32_t count, void* buffer,
                                   ErrorCallback /*callback*/)
{
    size_t bytes = (size_t)count * sectorSize;
    return pread(descriptor, buffer, bytes, (off_t)(first * sectorSize)) == (ssize_t)bytes;
}

bool ImageFileSupport::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                                    ErrorCallback /*callback*/)
{
    size_t bytes = (size_t)count * sectorSize;
    // Like reads, a write succeeds only if every byte is written at offset first*sectorSize.
    return pwrite(descriptor, buffer, bytes, (off_t)(first * sectorSize)) == (ssize_t)bytes;
}

ImageFileSupport* openImageSupport(const std::string& path, uint16_t sectorSize)
{
    ImageFileSupport* support = new ImageFileSupport(path, sectorSize);
    // ensureOpen is called as the stream choice does, before the support is handed out.
    support->ensureOpen();
    return support;
}

void closeImageSupport(Support_Bloc* support)
{
    // The support is closed first, then its one use is given back with release(0), which deletes
    // it.
    support->releaseOrClose();
    support->release(0);
}
