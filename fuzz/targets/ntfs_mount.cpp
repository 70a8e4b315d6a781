// An NTFS volume image mounted read-only by the NTFS driver, then walked:
// every directory listed, every file read once.
#include <cstddef>
#include <cstdint>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "fuzz/DriverWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mountAndWalk(data, size, [](Support_Bloc* support, bool* failed) -> IO_Driver* {
        return new NTFS_Driver(support, failed, true);
    });
    return 0;
}
