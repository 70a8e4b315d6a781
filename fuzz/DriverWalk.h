// DriverWalk.h -- the bounded walk of a mounted filesystem that the mount
// targets make: every directory listed, every file read once, with limits on
// depth, entries and bytes so that a damaged volume cannot make it long.
#ifndef TARVELKIT_FUZZ_DRIVER_WALK_H
#define TARVELKIT_FUZZ_DRIVER_WALK_H

#include <cstddef>
#include <cstdint>

#include "imaging/supports/Support_Bloc.h"

class IO_Driver;

void walkDriver(IO_Driver* driver);

// A read-only volume of kImageSectors sectors of 512 bytes whose first bytes
// are the fuzz input and the rest zeros: an input holds only the start of
// an image (where mkfs puts the metadata and the first files), so that each
// run copies kilobytes, not megabytes. Writes fail.
class ImageSupport : public Support_Bloc
{
public:
    static const uint64_t kImageSectors = 16384;

    ImageSupport(const uint8_t* data, size_t size);
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    const char* open() override { return nullptr; }
    void close() override {}

private:
    const uint8_t* data;   // not owned: the input, alive for the run
    size_t size;
};

// Makes the filesystem driver of the support; *failed set when it does not
// hold that filesystem. The driver (failed or not) is released by the caller.
typedef IO_Driver* (*VolumeMount)(Support_Bloc* support, bool* failed);

// The mount targets' run: the input as the start of a volume image, mounted
// read-only, walked when the mount worked, released; a fatal stop counts as
// a clean end. Inputs larger than the volume are skipped.
void mountAndWalk(const uint8_t* data, size_t size, VolumeMount mount);

#endif
