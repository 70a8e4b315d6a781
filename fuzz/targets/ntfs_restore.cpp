// The NTFS restore stream fed a damaged stream (block header, sector maps,
// boot sector, MFT records, bitmap) under "-nocrc".
#include <cstddef>
#include <cstdint>

#include "filesystems/ntfs/NtfsStreamRegistration.h"
#include "fuzz/StreamRestore.h"
#include "imaging/supports/Flux_Bloc.h"

namespace {

Flux_Bloc* makeStream(Support_Bloc* support, bool reading)
{
    return createNtfsStream(support, reading, reading, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    saveSeedWhenAsked(makeStream, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8 * 1024 * 1024)
        return 0;
    restoreStream(makeStream, Flux_Bloc::kFlagBlockHeader, 8192, data, size);
    return 0;
}
