// A FAT volume image mounted read-only by the FAT driver of each width (the
// first that takes it), then walked: every directory listed, every file
// read once.
#include <cstddef>
#include <cstdint>

#include "filesystems/fat/FAT12_Driver.h"
#include "filesystems/fat/FAT16_Driver.h"
#include "filesystems/fat/FAT32_Driver.h"
#include "fuzz/DriverWalk.h"

namespace {

IO_Driver* mountFat(Support_Bloc* support, bool* failed)
{
    IO_Driver* driver = new FAT32_Driver(support, failed, true, true);
    if (*failed) {
        driver->release();
        driver = new FAT16_Driver(support, failed, true, true);
    }
    if (*failed) {
        driver->release();
        driver = new FAT12_Driver(support, failed, true);
    }
    return driver;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mountAndWalk(data, size, mountFat);
    return 0;
}
