// A FAT restore stream of each width fed a damaged stream (block header,
// sector maps, boot sector, FAT and data) under "-nocrc". Input: a first
// byte choosing the width (12, 16, 32 by its value modulo 3), then the
// stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "filesystems/fat/FatStreamRegistration.h"
#include "fuzz/StreamRestore.h"
#include "imaging/supports/Flux_Bloc.h"

namespace {

int width = 16;
// The partition restored into; the limits of the save's record allow it.
const uint64_t kRestoreSectors = 8192;

Flux_Bloc* makeStream(Support_Bloc* support, bool reading)
{
    if (width == 12)
        return createFat12Stream(support, reading, reading, 0, reading ? 0 : kRestoreSectors);
    if (width == 16)
        return createFat16Stream(support, reading, reading, 0, reading ? 0 : kRestoreSectors);
    return createFat32Stream(support, reading, reading, 0, reading ? 0 : kRestoreSectors);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Seeds: the width comes from the environment, the first byte is the
    // script's to add.
    const char* bits = getenv("TARVELKIT_SEED_BITS");
    if (bits != nullptr)
        width = atoi(bits);
    saveSeedWhenAsked(makeStream, Flux_Bloc::kFlagWithoutSwap);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8 * 1024 * 1024)
        return 0;
    static const int widths[3] = { 12, 16, 32 };
    width = widths[data[0] % 3];
    restoreStream(makeStream, Flux_Bloc::kFlagBlockHeader | Flux_Bloc::kFlagWithoutSwap,
                  kRestoreSectors, data + 1, size - 1);
    return 0;
}
