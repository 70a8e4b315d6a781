// MaximumFileSize.h -- the rules that size the files of a backup set
// being written: the presets offered, the unit of the size question and
// the fitting of a wanted size to the free space of the drive.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_MAXIMUM_FILE_SIZE_H
#define TARVELKIT_PROGRAM_BACKUPSET_MAXIMUM_FILE_SIZE_H

#include <cstddef>
#include <cstdint>

// File sizes are 32-bit byte counts; the free space of a drive counts as
// at most this much.
const uint64_t kLargestFileBytes = 2147483647;
// Below this much free space sizes are asked in kB and no preset is shown.
const uint64_t kSmallDriveBytes = 10 * 1024 * 1024;
// A wanted size given as "not given": the free space decides.
const int64_t kSizeNotGiven = -1;

// Presets that fit in freeBytes, in order; 0 below 10 MiB free.
size_t maximumSizePresetCount(uint64_t freeBytes);
// Text and size in bytes of preset index (below 5).
const char* maximumSizePresetText(size_t index);
uint32_t maximumSizePresetBytes(size_t index);

// Unit of the size question: 1024 below 10 MiB free, else 1 MiB.
uint32_t maximumSizeUnit(uint64_t freeBytes);
// The default answer of the size question in units: the last maximum
// size, capped at maximumUnits. False (no default) while the last size is
// below one unit.
bool maximumSizeDefault(uint64_t lastMaximumBytes, uint32_t unit, uint64_t maximumUnits,
                        uint64_t* units);

// The free space the rules work with: the drive's, at most 2147483647
// bytes, when the check is on; else 2147483647.
uint64_t usableFreeSpace(bool verifyFreeSize, uint64_t driveFreeBytes);

// What the rest of the source needs on one file: its bytes and a header,
// rounded up to whole MiB, and one MiB more.
uint64_t spaceNeededForRest(uint64_t remainingSourceBytes);

// Fits the wanted size (bytes, or kSizeNotGiven) of file number to the
// free space. A size not given becomes the free space, rounded down to
// KiB on a small drive, else to MiB. A size above the free space becomes
// the free space in whole MiB only for a later file of a sector stream
// whose rest needs no more than the free space. Returns 0 when the file
// is refused ("not enough free space").
uint32_t fitMaximumFileSize(int64_t wantedBytes, uint64_t freeSpace, bool sectorSource,
                            uint64_t remainingSourceBytes, uint32_t number);

// Whether the "insert the medium" prompt may be skipped before file
// number: the first only when the options say not to ask; a later one
// when the free space is checked, a size is given and the drive already
// holds more than the file needs.
bool skipMediumPrompt(uint32_t number, bool askFirstMedia, bool verifyFreeSize,
                      int64_t wantedBytes, uint64_t driveFreeBytes, uint64_t remainingSourceBytes);

#endif
