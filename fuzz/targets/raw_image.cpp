// What a raw image file is, from its first sectors and its size: a disk or a
// drive image, its sector size and geometry. Input: the file size (8 bytes,
// little-endian), then the examined bytes.
#include <cstdint>
#include <cstring>

#include "imaging/supports/RawFileRules.h"
#include "program/start/ModuleRegistration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The filesystem kinds read the boot parameters of a drive image.
    static bool registered = false;
    if (!registered) {
        registerFilesystemDrivers();
        registered = true;
    }
    if (size < 8 + 512)
        return 0;
    uint64_t fileSize;
    memcpy(&fileSize, data, 8);
    size_t byteCount = (size - 8) / 512 * 512;
    // The caller examines whole sectors of a file that holds at least them.
    fileSize = fileSize / 512 * 512;
    if (fileSize < byteCount)
        fileSize = byteCount;
    size_t wanted = rawImageExaminedSectors(fileSize) * 512;
    if (wanted < byteCount)
        byteCount = wanted;
    T_RawImage image;
    examineRawImage(data + 8, byteCount, fileSize, &image);
    return 0;
}
