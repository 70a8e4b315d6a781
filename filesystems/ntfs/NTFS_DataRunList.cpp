// NTFS_DataRunList.cpp -- decoding, encoding and the budgeted growth and
// split of run lists; the operations that reach clusters are in
// NTFS_DataRunListClusters.cpp.
#include "filesystems/ntfs/NTFS_DataRunList.h"

#include "filesystems/ntfs/NtfsCodes.h"

// Delta arithmetic wraps like the two's complement bytes it comes from;
// decode has already refused every list whose running sum would wrap.
static int64_t wrappingAdd(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) + uint64_t(b));
}

static int64_t wrappingSubtract(int64_t a, int64_t b)
{
    return int64_t(uint64_t(a) - uint64_t(b));
}

// Each run's delta is decoded against running, the absolute lcn of the run before it, and then
// added onto it. Only after the 0 header byte does toAbsolute turn the collected deltas into first
// clusters.
bool NTFS_DataRunList::decode(const unsigned char* bytes, size_t length, int* error)
{
    removeAll();
    int64_t running = 0;
    // The clusters of the whole list, as a VCN they must stay: sparse runs
    // of crafted lengths would otherwise add up past 2^64 to a small count
    // that passes the span check of the attribute.
    int64_t clusters = 0;
    size_t position = 0;
    for (;;) {
        NTFS_DataRun run;
        bool end = false;
        // A false return leaves before toAbsolute, so the runs added so far stay in relative form
        // for the caller.
        if (!run.decode(bytes + position, length - position, running, &end, error))
            return false;
        if (end)
            break;
        if (__builtin_add_overflow(clusters, run.clusterCount, &clusters)) {
            *error = kNtfsRunClusters;
            return false;
        }
        // Moves on by the bytes this run took, so the next decode starts at its header byte.
        position += run.encodedSize();
        running = wrappingAdd(running, run.lcn);
        // The run is stored with its delta; toAbsolute fixes all of them at once after the
        // terminator.
        add(run);
    }
    toAbsolute();
    return true;
}

// A run's size depends on its delta, so the list is put in relative form for the count and back
// afterwards. size starts at 1 for the terminator byte.
size_t NTFS_DataRunList::encodedSize()
{
    toRelative();
    size_t size = 1;
    for (size_t i = 0; i < count; ++i)
        size += items[i].encodedSize();
    toAbsolute();
    return size;
}

void NTFS_DataRunList::encode(unsigned char* bytes)
{
    toRelative();
    size_t position = 0;
    for (size_t i = 0; i < count; ++i) {
        items[i].encode(bytes + position);
        position += items[i].encodedSize();
    }
    // The 0 header byte that ends the list, as decode expects.
    bytes[position] = 0;
    toAbsolute();
}

// Each run's lcn becomes the sum of the deltas up to and including it. For example, deltas 100,
// -101, 301 become 100, -1, 300.
void NTFS_DataRunList::toAbsolute()
{
    int64_t running = 0;
    for (size_t i = 0; i < count; ++i) {
        running = wrappingAdd(running, items[i].lcn);
        items[i].lcn = running;
    }
}

// A kind-1 run counts as sitting at -1, so the run after it is measured from -1: runs at 100,
// kind-1, 300 give deltas 100, -101, 301. A kind-2 run holds the previous lcn, so its delta is 0.
void NTFS_DataRunList::toRelative()
{
    int64_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        int64_t absolute = items[i].kind == kRunMinusOne ? -1 : items[i].lcn;
        items[i].lcn = wrappingSubtract(absolute, previous);
        previous = absolute;
    }
}

// Sums as unsigned; decode has already refused lists whose total overflows int64.
uint64_t NTFS_DataRunList::clusterCount() const
{
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += uint64_t(items[i].clusterCount);
    return total;
}

uint64_t NTFS_DataRunList::allocatedClusterCount() const
{
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        if (items[i].kind == kRunAllocated)
            total += uint64_t(items[i].clusterCount);
    return total;
}

bool NTFS_DataRunList::hasSparseRun() const
{
    for (size_t i = 0; i < count; ++i)
        if (items[i].kind == kRunMinusOne || items[i].kind == kRunSparse)
            return true;
    return false;
}

// 0 for an empty list: the base from which the first delta is counted.
int64_t NTFS_DataRunList::lastLcn() const
{
    return count == 0 ? 0 : items[count - 1].lcn;
}

static bool isSparseKind(int kind)
{
    return kind == kRunMinusOne || kind == kRunSparse;
}

// Works on the absolute form. A contiguous allocated run, or a sparse run after a sparse run,
// folds into the last run, where only the count field grows, so the budget pays just the extra
// count bytes. Any other run pays its header, LCN and count bytes. Answers 0 when not even one
// cluster fits.
int64_t NTFS_DataRunList::appendRun(int64_t lcn, int64_t clusters, int kind, uint64_t& budget)
{
    if (clusters <= 0)
        return 0;
    if (count != 0) {
        NTFS_DataRun& last = items[count - 1];
        bool joins = false;
        if (kind == last.kind)
            joins = kind != kRunAllocated ||
                    uint64_t(lcn) == uint64_t(last.lcn) + uint64_t(last.clusterCount);
        else if (isSparseKind(kind) && isSparseKind(last.kind))
            joins = true;
        // A join that would overflow the count falls through and becomes a new run.
        if (joins && clusters <= INT64_MAX - last.clusterCount) {
            // Example: a last count of 100 needs 1 byte. With a budget of 1 the count may use 2
            // bytes, so the limit is 32767: up to 32667 clusters join, and budget drops by the one
            // byte gained.
            size_t oldBytes = signedByteCount(last.clusterCount);
            int64_t limit = largestCount(oldBytes + budget);
            if (limit <= last.clusterCount)
                return 0;
            int64_t taken = clusters < limit - last.clusterCount ? clusters
                                                                 : limit - last.clusterCount;
            last.clusterCount += taken;
            size_t newBytes = signedByteCount(last.clusterCount);
            budget = budget + oldBytes - newBytes;
            return taken;
        }
    }

    int64_t previous = lastLcn();
    size_t deltaBytes;
    int64_t runLcn = lcn;
    if (kind == kRunAllocated) {
        int64_t delta;
        if (__builtin_sub_overflow(lcn, previous, &delta))
            return 0;
        deltaBytes = signedByteCount(delta);
    } else if (kind == kRunMinusOne) {
        // A kind-1 run is encoded as a delta to -1 and stored at -1.
        deltaBytes = signedByteCount(wrappingSubtract(-1, previous));
        runLcn = -1;
    } else if (kind == kRunSparse) {
        deltaBytes = 0;
        // A kind-2 run has no LCN bytes and keeps the previous run's lcn.
        runLcn = previous;
    } else {
        return 0;
    }
    uint64_t headerBytes = deltaBytes + 1;
    // At least one count byte must remain after the header byte and the delta.
    if (headerBytes >= budget)
        return 0;
    // Example: a budget of 5 and a 2-byte delta leave 2 count bytes, so at most 32767 clusters go
    // in this run.
    int64_t limit = largestCount(budget - headerBytes);
    int64_t taken = clusters < limit ? clusters : limit;
    NTFS_DataRun run = { runLcn, taken, kind };
    add(run);
    budget -= headerBytes + signedByteCount(taken);
    return taken;
}

bool NTFS_DataRunList::appendRuns(const NTFS_DataRun& run)
{
    uint64_t budget = 0xFFFFFFFF;
    // True only when appendRun took every cluster of run.
    return appendRun(run.lcn, run.clusterCount, run.kind, budget) == run.clusterCount;
}

bool NTFS_DataRunList::appendRuns(const NTFS_DataRunList& other)
{
    for (size_t i = 0; i < other.count; ++i)
        if (!appendRuns(other.items[i]))
            return false;
    return true;
}

// Works in relative form. Runs that move whole keep their deltas, since the new list also counts
// from 0. The + 1 keeps a byte free for the new list's terminator.
NTFS_DataRunList* NTFS_DataRunList::takeWithinBudget(uint64_t budget)
{
    toRelative();
    NTFS_DataRunList* taken = new NTFS_DataRunList;
    int64_t running = 0;
    while (count != 0) {
        NTFS_DataRun& first = items[0];
        size_t size = first.encodedSize();
        if (budget >= size + 1) {
            taken->add(first);
            budget -= size;
            running = wrappingAdd(running, first.lcn);
            remove(0);
            continue;
        }

        // The first run does not fit whole: a front part of it may, then
        // the rest of the list becomes a list of its own, counted from 0.
        int64_t cut = 0;
        size_t deltaBytes = first.lcnByteCount();
        // A part needs a header byte, its LCN bytes, at least one count byte and the terminator,
        // which is deltaBytes + 3. Example: a budget of 6 with 2 LCN bytes leaves 2 count bytes,
        // so the part holds up to 32767 clusters.
        if (budget >= deltaBytes + 3) {
            cut = largestCount(budget - deltaBytes - 2);
            if (cut < first.clusterCount) {
                NTFS_DataRun part = { first.lcn, cut, first.kind };
                taken->add(part);
                first.clusterCount -= cut;
            } else {
                // Cannot happen with a consistent budget, kept for safety:
                // the run moves whole.
                taken->add(first);
                running = wrappingAdd(running, first.lcn);
                remove(0);
                cut = 0;
            }
        }
        // The runs left go to absolute form by adding their deltas onto running. When the first
        // run was cut, its rest begins cut clusters after the part's start. A leading kind-2 run
        // starts the new piece at 0.
        for (size_t i = 0; i < count; ++i) {
            NTFS_DataRun& run = items[i];
            running = wrappingAdd(running, run.lcn);
            if (run.kind == kRunAllocated)
                run.lcn = i == 0 ? wrappingAdd(running, cut) : running;
            else if (run.kind == kRunMinusOne)
                run.lcn = -1;
            else
                run.lcn = i == 0 ? 0 : items[i - 1].lcn;
        }
        taken->toAbsolute();
        return taken;
    }
    // Every run fitted, so this list is now empty.
    taken->toAbsolute();
    return taken;
}
