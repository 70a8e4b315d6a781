// NTFS_DataRunList.h -- the run list of a non-resident attribute piece:
// its mapping-pairs form, and the operations that grow, cut and split it
// within the room its record has for the encoded bytes.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_DATA_RUN_LIST_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_DATA_RUN_LIST_H

#include <cstddef>
#include <cstdint>

#include "filesystems/ntfs/NTFS_DataRun.h"
#include "foundation/BasicArray.h"

class NTFS_Driver;

// Kept in absolute form between operations (see NTFS_DataRun). A budget
// is the number of bytes still free for the encoded list, terminator
// included; the operations that take one never let the list outgrow it,
// so an attribute never needs a record or piece it does not have.
class NTFS_DataRunList : public BasicArray<NTFS_DataRun, NTFS_DataRun const>
{
public:
    NTFS_DataRunList() {}
    NTFS_DataRunList(const NTFS_DataRunList& other) : BasicArray(other) {}
    NTFS_DataRunList& operator=(const NTFS_DataRunList& other)
    {
        BasicArray::operator=(other);
        return *this;
    }

    // Replaces the runs by the list encoded in length bytes; false with
    // error set (0x4001E, 0x4001F, 0x40020) on damage, the list then
    // holding what was decoded, in relative form.
    bool decode(const unsigned char* bytes, size_t length, int* error);
    // Writes encodedSize bytes, the terminator included.
    void encode(unsigned char* bytes);
    size_t encodedSize();

    void toAbsolute();
    void toRelative();

    uint64_t clusterCount() const;
    uint64_t allocatedClusterCount() const;
    bool hasSparseRun() const;

    // On NTFS 3.x, kind-1 runs become kind-2 runs, as those versions write
    // them.
    void normaliseSparse(NTFS_Driver* driver);

    // Appends count clusters from lcn of kind as far as budget allows,
    // joining the last run where it can; answers the clusters taken and
    // lowers budget by the bytes they cost.
    int64_t appendRun(int64_t lcn, int64_t count, int kind, uint64_t& budget);
    // Every run of other, or the one run, without a budget worth the name;
    // false as soon as a run is not taken whole.
    bool appendRuns(const NTFS_DataRunList& other);
    bool appendRuns(const NTFS_DataRun& run);

    // Moves the leading runs that fit in budget bytes (terminator
    // included) to a new list, cutting the first run that does not fit
    // when a part of it does; this list keeps the rest, in absolute form
    // for a piece of its own. The caller owns the new list.
    NTFS_DataRunList* takeWithinBudget(uint64_t budget);

    // Drops the last clusters of the list, freeing the allocated ones in
    // driver when one is given; answers the clusters not dropped.
    int64_t freeTail(int64_t clusters, NTFS_Driver* driver);

    // Every cluster of the list, in order, from or into buffer; sparse
    // runs read as zeros and are skipped on write.
    bool readAll(void* buffer, NTFS_Driver* driver);
    bool writeAll(const void* buffer, NTFS_Driver* driver);

    // Appends clusters within budget: sparse runs, or clusters allocated in
    // driver and, when data is given, written with the next bytes of it.
    // Runs appended also go to collecting when given. outOfRoom is set when
    // the budget ran out. Answers the clusters not obtained.
    int64_t allocate(int64_t clusters, bool sparse, uint64_t& budget, const unsigned char* data,
                     NTFS_Driver* driver, NTFS_DataRunList* collecting, bool* outOfRoom);
    int64_t allocate(int64_t clusters, bool sparse, uint64_t& budget, NTFS_Driver* driver,
                     bool* outOfRoom);
    int64_t allocate(int64_t clusters, const unsigned char* data, NTFS_Driver* driver,
                     NTFS_DataRunList* collecting);

private:
    // The absolute lcn a run appended now is counted from.
    int64_t lastLcn() const;
};

#endif
