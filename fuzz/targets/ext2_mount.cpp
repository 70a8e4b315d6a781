// An ext2, ext3 or ext4 volume image mounted read-only by the ext2 driver,
// then walked: every directory listed, every file read once.
#include <cstddef>
#include <cstdint>

#include "filesystems/ext2/Ext2_Driver.h"
#include "fuzz/DriverWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mountAndWalk(data, size, [](Support_Bloc* support, bool* failed) -> IO_Driver* {
        return new Ext2_Driver(support, failed, nullptr, true);
    });
    return 0;
}
