// CompressionLevel.h -- which deflate level a backup set being written
// gets, before any question is asked.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_COMPRESSION_LEVEL_H
#define TARVELKIT_PROGRAM_BACKUPSET_COMPRESSION_LEVEL_H

#include <cstdint>

// Below this much free memory nothing is deflated.
const uint64_t kDeflateMemoryBytes = 1024 * 1024;
// The answer of compressionLevelRule when the user is to choose.
const int kAskCompressionLevel = -1;

// The level given by the options wins, unless memory is short (then 0
// without a word). Without one: 0 with *tellNoMemory set when memory is
// short, else kAskCompressionLevel.
int compressionLevelRule(bool levelGiven, int givenLevel, uint64_t availableBytes,
                         bool* tellNoMemory);

#endif
