// MaximumFileSize.cpp -- sizes of the files of a backup set.
#include "program/backupset/MaximumFileSize.h"

#include "program/base/ProgramMessages.h"

static const uint64_t kMiB = 1024 * 1024;

// A preset offered for the maximum file size: its message and its size in MiB.
struct T_SizePreset
{
    ProgramMessage text;
    uint32_t mebibytes;
};

// Kept in rising size order, because maximumSizePresetCount stops at the first preset that does
// not fit.
static const T_SizePreset kPresets[] = {
    { msgSizePresetCd74, 640 },
    { msgSizePresetCd80, 690 },
    { msgSizePresetDvdSingle, 1488 },
    { msgSizePresetDvdDouble, 1790 },
    { msgSizePresetMaximum, 2047 },
};

size_t maximumSizePresetCount(uint64_t freeBytes)
{
    if (freeBytes < kSmallDriveBytes)
        return 0;
    size_t count = 0;
    // Example: with 1000 MiB free, 640 and 690 fit but 1488 does not, so the count is 2.
    while (count < sizeof(kPresets) / sizeof(kPresets[0])
           && kPresets[count].mebibytes * kMiB <= freeBytes)
        ++count;
    return count;
}

const char* maximumSizePresetText(size_t index)
{
    return messageText(kPresets[index].text);
}

uint32_t maximumSizePresetBytes(size_t index)
{
    // The largest preset, 2047 MiB, is 2146435072 bytes. That is below kLargestFileBytes, so each
    // preset fits in 32 bits.
    return (uint32_t)(kPresets[index].mebibytes * kMiB);
}

uint32_t maximumSizeUnit(uint64_t freeBytes)
{
    return freeBytes < kSmallDriveBytes ? 1024 : (uint32_t)kMiB;
}

bool maximumSizeDefault(uint64_t lastMaximumBytes, uint32_t unit, uint64_t maximumUnits,
                        uint64_t* units)
{
    // Example: a last size of 700 MiB with a 1 MiB unit gives 700 units; with maximumUnits 500 the
    // default becomes 500.
    uint64_t whole = lastMaximumBytes / unit;
    if (whole == 0)
        return false;
    *units = whole < maximumUnits ? whole : maximumUnits;
    return true;
}

uint64_t usableFreeSpace(bool verifyFreeSize, uint64_t driveFreeBytes)
{
    // With the check off, the rules act as if the largest file always fits.
    if (!verifyFreeSize || driveFreeBytes > kLargestFileBytes)
        return kLargestFileBytes;
    return driveFreeBytes;
}

uint64_t spaceNeededForRest(uint64_t remainingSourceBytes)
{
    // Example: with the 104 added, a rest of 5 MiB plus one byte rounds up to 6 MiB, and the extra
    // MiB makes 7 MiB.
    uint64_t bytes = remainingSourceBytes + 104;
    return (bytes + kMiB - 1) / kMiB * kMiB + kMiB;
}

uint32_t fitMaximumFileSize(int64_t wantedBytes, uint64_t freeSpace, bool sectorSource,
                            uint64_t remainingSourceBytes, uint32_t number)
{
    // Capping first keeps the final cast to uint32_t lossless.
    if (freeSpace > kLargestFileBytes)
        freeSpace = kLargestFileBytes;
    uint64_t size;
    if (wantedBytes < 0) {
        // Example: 3000000 bytes free on a small drive gives 2929 KiB, that is 2999296 bytes.
        if (freeSpace < kSmallDriveBytes)
            size = freeSpace / 1024 * 1024;
        else
            size = freeSpace / kMiB * kMiB;
    } else if ((uint64_t)wantedBytes > freeSpace) {
        // The file is refused with 0 when it is the first file, the source is not a sector stream,
        // or the rest needs more than the free space.
        if (number == 0 || !sectorSource || spaceNeededForRest(remainingSourceBytes) > freeSpace)
            return 0;
        size = freeSpace / kMiB * kMiB;
    } else {
        size = (uint64_t)wantedBytes;
    }
    return (uint32_t)size;
}

bool skipMediumPrompt(uint32_t number, bool askFirstMedia, bool verifyFreeSize,
                      int64_t wantedBytes, uint64_t driveFreeBytes, uint64_t remainingSourceBytes)
{
    if (number == 0)
        return !askFirstMedia;
    if (!verifyFreeSize || wantedBytes < 0)
        return false;
    // needed is the smaller of the wanted size and what the rest requires; the prompt is skipped
    // only when the drive has strictly more free than that.
    uint64_t needed = spaceNeededForRest(remainingSourceBytes);
    if ((uint64_t)wantedBytes < needed)
        needed = (uint64_t)wantedBytes;
    return driveFreeBytes > needed;
}
