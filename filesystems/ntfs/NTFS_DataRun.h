// NTFS_DataRun.h -- one run of a non-resident attribute's clusters, and
// the signed little-endian numbers of the mapping-pairs encoding.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_DATA_RUN_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_DATA_RUN_H

#include <cstddef>
#include <cstdint>

// The kinds of run.
enum NtfsRunKind {
    kRunAllocated = 0,   // clusters from lcn on
    kRunMinusOne = 1,    // sparse, written the older way: at LCN -1
    kRunSparse = 2       // sparse, no LCN bytes: lcn is the previous run's
};

// In absolute form lcn is the run's first cluster (see the kinds); in
// relative form, which lives only while a list is encoded or split, lcn
// holds the delta from the previous run's absolute lcn (-1 for a kind-1
// run), starting from 0.
struct NTFS_DataRun
{
    int64_t lcn;
    int64_t clusterCount;
    int kind;

    // Decodes the run at bytes (left bytes readable) into relative form;
    // previousLcn is the running sum of the deltas before it. Sets end at
    // the 0 header byte (the run is then meaningless). False with error
    // set on damage: 0x4001E, 0x4001F, 0x40020.
    bool decode(const unsigned char* bytes, size_t left, int64_t previousLcn, bool* end,
                int* error);

    // The encoded form of this run, given in relative form: encodedSize
    // bytes written at bytes.
    void encode(unsigned char* bytes) const;
    size_t encodedSize() const;
    // F, the LCN bytes: none for a sparse run whose delta is 0.
    size_t lcnByteCount() const;
};

// The fewest bytes, 1 to 8, whose sign extension gives value back.
size_t signedByteCount(int64_t value);
// The n-byte (0 to 8) little-endian two's complement number at bytes,
// sign-extended; 0 for n = 0.
int64_t readSignedLittleEndian(const unsigned char* bytes, size_t n);
// The largest count that n bytes hold: 0 for 0 bytes, 2^(8n-1) - 1 up to
// 8 bytes, 2^63 - 1 above.
int64_t largestCount(uint64_t n);

#endif
