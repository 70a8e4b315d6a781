// NTFS_DataRun.cpp -- one run of the mapping-pairs encoding.
#include "filesystems/ntfs/NTFS_DataRun.h"

#include "filesystems/ntfs/NtfsCodes.h"

// The fewest bytes, from 1 to 8, whose signed range holds value. Example: 127 takes 1 byte, 128
// takes 2, -128 takes 1.
size_t signedByteCount(int64_t value)
{
    size_t n = 1;
    while (n < 8) {
        int64_t limit = int64_t(1) << (8 * n - 1);
        if (value >= -limit && value < limit)
            break;
        ++n;
    }
    return n;
}

// Reads n bytes little-endian and sign-extends from the top bit of the last byte when n < 8.
// Example: the single byte 0xF0 gives -16.
int64_t readSignedLittleEndian(const unsigned char* bytes, size_t n)
{
    if (n == 0)
        return 0;
    uint64_t value = 0;
    for (size_t i = n; i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    if (n < 8 && (bytes[n - 1] & 0x80) != 0)
        value |= ~uint64_t(0) << (8 * n);
    return int64_t(value);
}

// The largest positive value n signed bytes can hold: n = 2 gives 32767; 8 or more gives
// INT64_MAX.
int64_t largestCount(uint64_t n)
{
    if (n == 0)
        return 0;
    if (n >= 8)
        return INT64_MAX;
    return (int64_t(1) << (8 * n - 1)) - 1;
}

bool NTFS_DataRun::decode(const unsigned char* bytes, size_t left, int64_t previousLcn,
                          bool* end, int* error)
{
    *end = false;
    if (left == 0) {
        *error = kNtfsRunsEmpty;
        return false;
    }
    // The low nibble holds the byte count of the cluster count, the high nibble that of the LCN
    // field. A header of 0x90 or more would mean more than 8 LCN bytes.
    unsigned header = bytes[0];
    size_t countBytes = header & 0xF;
    size_t lcnBytes = header >> 4;
    if (header >= 0x90 || countBytes > 8 || left < 1 + countBytes + lcnBytes) {
        *error = kNtfsRunSize;
        return false;
    }
    // A zero header ends the run list.
    if (header == 0) {
        *end = true;
        return true;
    }
    int64_t count = readSignedLittleEndian(bytes + 1, countBytes);
    int64_t delta = readSignedLittleEndian(bytes + 1 + countBytes, lcnBytes);
    if (count <= 0) {
        *error = kNtfsRunClusters;
        return false;
    }
    // Until the kind is settled, lcn holds the raw delta from the previous run.
    lcn = delta;
    clusterCount = count;
    // A run with no LCN bytes is sparse, with lcn 0.
    if (lcnBytes == 0) {
        kind = kRunSparse;
        return true;
    }
    // The sum is checked before it is taken: a crafted delta must not wrap
    // the cluster number around.
    int64_t absolute;
    if (__builtin_add_overflow(previousLcn, delta, &absolute)) {
        *error = kNtfsRunClusters;
        return false;
    }
    // An absolute LCN of -1 is kept as its own kind rather than as a cluster.
    if (absolute == -1) {
        kind = kRunMinusOne;
        return true;
    }
    kind = kRunAllocated;
    // A negative delta smaller than the count would overlap the start of
    // the previous run; a zero delta would start at the same cluster.
    uint64_t magnitude = delta < 0 ? 0 - uint64_t(delta) : 0;
    if (absolute < 0 || (delta < 0 && magnitude < uint64_t(count)) ||
        (delta == 0 && previousLcn != 0)) {
        *error = kNtfsRunClusters;
        return false;
    }
    return true;
}

size_t NTFS_DataRun::lcnByteCount() const
{
    // Only a sparse run with lcn 0 is written with no LCN bytes; other runs write lcn as a signed
    // field.
    if (kind == kRunSparse && lcn == 0)
        return 0;
    return signedByteCount(lcn);
}

size_t NTFS_DataRun::encodedSize() const
{
    return 1 + signedByteCount(clusterCount) + lcnByteCount();
}

void NTFS_DataRun::encode(unsigned char* bytes) const
{
    size_t countBytes = signedByteCount(clusterCount);
    size_t lcnBytes = lcnByteCount();
    // The header packs the two byte counts the way decode reads them. The fields follow it
    // little-endian, each cut to its byte count.
    bytes[0] = (unsigned char)(lcnBytes << 4 | countBytes);
    uint64_t count = uint64_t(clusterCount);
    for (size_t i = 0; i < countBytes; ++i, count >>= 8)
        bytes[1 + i] = (unsigned char)count;
    uint64_t delta = uint64_t(lcn);
    for (size_t i = 0; i < lcnBytes; ++i, delta >>= 8)
        bytes[1 + countBytes + i] = (unsigned char)delta;
}
