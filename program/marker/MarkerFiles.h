// MarkerFiles.h -- action 18: the two marker files of unattended runs, one
// on the element to save or restore and one on the drive of the backup
// files, and the backup files pre-created when that drive is NTFS.
#ifndef TARVELKIT_PROGRAM_MARKER_MARKER_FILES_H
#define TARVELKIT_PROGRAM_MARKER_MARKER_FILES_H

#include <cstdint>

// The size of a backup file when none is given: 690 MiB.
const uint64_t kMarkerDefaultFileBytes = 690ull << 20;

// How many backup files to pre-create on an NTFS drive for an element
// whose drive uses usedBytes, with files of maxSizeBytes (0: none given):
// the files it fills, halved (compression), plus 3, at most 1000; all
// rounded up.
uint32_t ntfsPreCreationCount(uint64_t usedBytes, uint64_t maxSizeBytes);

// The owned options line of a maximum size: key, then the size in kB
// below 10 MiB, else in MB, rounded down, and a newline.
char* markerSizeLine(const char* key, uint64_t bytes);

// Asks for the element marker (none when cancelled), then the drive marker
// with the maximum size of the backup files, and writes them; the keys are
// those of the options file. True when an element marker was created.
bool createMarkerFiles(const char* fileCountKey, const char* emptyFilesKey,
                       const char* maxSizeKey);

#endif
