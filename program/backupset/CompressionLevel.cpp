// CompressionLevel.cpp -- the deflate level of a set being written.
#include "program/backupset/CompressionLevel.h"

int compressionLevelRule(bool levelGiven, int givenLevel, uint64_t availableBytes,
                         bool* tellNoMemory)
{
    bool shortOfMemory = availableBytes < kDeflateMemoryBytes;
    *tellNoMemory = !levelGiven && shortOfMemory;
    if (shortOfMemory)
        return 0;
    return levelGiven ? givenLevel : kAskCompressionLevel;
}
