// ImageFileSupport.h -- a support over an image file in a scratch
// directory, so that streams can be checked against images that Debian's
// tools make and read (sfdisk, sgdisk, cmp).
#ifndef TARVELKIT_TESTS_SUPPORT_IMAGE_FILE_SUPPORT_H
#define TARVELKIT_TESTS_SUPPORT_IMAGE_FILE_SUPPORT_H

#include <cstdint>
#include <string>

#include "imaging/supports/Support_Bloc.h"

// The sector count is the file's size divided by the sector size; the
// geometry is 255 heads of 63 sectors. Like every support it registers
// itself with one use: give it back with release(0), which deletes it.
class ImageFileSupport : public Support_Bloc
{
public:
    // The file must exist; isOpen() tells whether it could be opened.
    ImageFileSupport(const std::string& path, uint16_t sectorSize = 512);
    ~ImageFileSupport() override;

    bool isOpen() const { return descriptor >= 0; }
    // A partition leaves retries to its disk: retrySingleSectors answers
    // false, which the first-sectors stream reads as "a partition".
    void setPartition(bool on) { partition = on; }

    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    bool retrySingleSectors() const override { return !partition; }
    // The file is open from the start: nothing to prepare.
    const char* open() override { return nullptr; }

private:
    int descriptor;
    bool partition = false;
};

// A support opened as the stream choice opens one; give it back with
// closeImageSupport.
ImageFileSupport* openImageSupport(const std::string& path, uint16_t sectorSize = 512);
void closeImageSupport(Support_Bloc* support);

#endif
