// NTFS_AttributNonResidentWrite.cpp -- writing non-resident attributes:
// the units a write touches are made plain first (compressed units
// decompressed onto new clusters, holes given clusters where non-zero
// bytes land, uninitialised tails zeroed), then the bytes go through the
// runs.
#include "filesystems/ntfs/NTFS_AttributNonResident.h"

#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// The runs of all that cover n clusters from first on.
static void sliceRuns(const NTFS_DataRunList& all, uint64_t first, uint64_t n,
                      NTFS_DataRunList& out)
{
    // Example: runs of 5 and 3 clusters, first 4, n 3 give a 1-cluster run at lcn+4, then the
    // first 2 clusters of the second run. Sparse runs keep their lcn. When the list ends first,
    // fewer than n clusters come out.
    out.removeAll();
    uint64_t base = 0;
    for (size_t i = 0; i < all.getSize() && n > 0; ++i) {
        uint64_t length = uint64_t(all[i].clusterCount);
        if (first >= base + length) {
            base += length;
            continue;
        }
        uint64_t inside = first - base;
        uint64_t take = length - inside < n ? length - inside : n;
        NTFS_DataRun run = all[i];
        if (run.kind == kRunAllocated)
            run.lcn += int64_t(inside);
        run.clusterCount = int64_t(take);
        out.add(run);
        first += take;
        n -= take;
        base += length;
    }
}

// Some byte of data that lands on a sparse cluster of the slice (which
// starts at cluster first) is not zero.
static bool nonZeroOnHoles(const NTFS_DataRunList& slice, uint64_t first, uint64_t clusterSize,
                           uint64_t offset, size_t count, const unsigned char* data)
{
    // Cluster numbers become byte positions clipped to [offset, offset+count), and data is indexed
    // from offset. Null data never counts as non-zero.
    uint64_t cluster = first;
    for (size_t i = 0; i < slice.getSize(); ++i) {
        uint64_t start = cluster * clusterSize;
        cluster += uint64_t(slice[i].clusterCount);
        if (slice[i].kind == kRunAllocated || data == nullptr)
            continue;
        uint64_t end = cluster * clusterSize;
        uint64_t from = start > offset ? start : offset;
        uint64_t to = end < offset + count ? end : offset + count;
        for (uint64_t b = from; b < to; ++b)
            if (data[b - offset] != 0)
                return true;
    }
    return false;
}

// Only allocated runs are queued, since sparse runs hold no clusters to free.
static void addAllocated(const NTFS_DataRunList& slice, NTFS_DataRunList& queue)
{
    for (size_t i = 0; i < slice.getSize(); ++i)
        if (slice[i].kind == kRunAllocated)
            queue.add(slice[i]);
}

// Keeps freeing after a failure so as many clusters as possible are released; any failure marks
// the volume modified.
static bool freeAll(const NTFS_DataRunList& runs, NTFS_Driver* driver)
{
    bool ok = true;
    for (size_t i = 0; i < runs.getSize(); ++i)
        if (runs[i].kind == kRunAllocated &&
            !driver->freeClusters(uint64_t(runs[i].lcn), uint64_t(runs[i].clusterCount)))
            ok = false;
    if (!ok)
        driver->markModified();
    return ok;
}

// The units are walked from VCN 0 and a new run list is built beside the
// old one: untouched units keep their runs; a touched compressed unit, or
// a touched unit with non-zero data over its holes, is read whole and
// written to new plain clusters, its old clusters queued to be freed; in
// resize mode the units from the offset on are dropped. The new list
// replaces the old one only at the end, so a failure leaves the attribute
// as it was and frees what it allocated.
bool NTFS_AttributNonResident::prepareUnits(uint64_t offset, size_t count,
                                            const unsigned char* data, bool resize)
{
    NTFS_Driver* ntfs = driver();
    uint64_t clustersPerUnit = unitClusters();
    // A unit of 0 clusters could not be walked, and it would divide by zero below.
    if (clustersPerUnit == 0)
        return false;
    uint64_t clusterSize = ntfs->getClusterSize();
    uint64_t unitBytes = clustersPerUnit * clusterSize;
    uint64_t dataSize = getDataSize();
    uint64_t initialized = getInitializedSize();
    bool compressed = (getFlags() & kAttrCompressed) != 0;
    // The list from getRuns is deleted at the end of this call, on success or failure.
    NTFS_DataRunList* old = getRuns();
    if (old == nullptr)
        return false;
    uint64_t total = old->clusterCount();
    // The unit count is rounded up, so the last unit may be short.
    uint64_t units = (total + clustersPerUnit - 1) / clustersPerUnit;

    NTFS_DataRunList fresh;
    NTFS_DataRunList allocated;
    NTFS_DataRunList queued;
    NTFS_DataRunList slice;
    bool changed = false;
    bool ok = true;
    unsigned char* unit = nullptr;
    unsigned char* work = nullptr;
    // Only the units of the range and of an uninitialised tail are looked
    // at one by one; the runs between them are copied in blocks, and in
    // resize mode the units from the offset on are dropped in one block.
    uint64_t rangeFirst = offset / unitBytes;
    uint64_t dropFirst = resize ? (offset + unitBytes - 1) / unitBytes : units;
    uint64_t rangeEnd = resize ? dropFirst : (offset + count + unitBytes - 1) / unitBytes;
    uint64_t tailFirst = initialized < dataSize ? initialized / unitBytes : units;
    uint64_t tailEnd = initialized < dataSize ? (dataSize + unitBytes - 1) / unitBytes : units;
    if (dropFirst > units)
        dropFirst = units;
    for (uint64_t u = 0; u < units && ok;) {
        uint64_t firstCluster = u * clustersPerUnit;
        // All clusters from here to the end are queued for freeing, and fresh simply stops before
        // them.
        if (u >= dropFirst) {
            sliceRuns(*old, firstCluster, total - firstCluster, slice);
            addAllocated(slice, queued);
            changed = true;
            break;
        }
        if (!(u >= rangeFirst && u < rangeEnd) && !(u >= tailFirst && u < tailEnd)) {
            // Copies runs unchanged up to the nearest unit ahead that is in the range, in the tail
            // or dropped, capped at the clusters the list has.
            uint64_t next = dropFirst;
            if (rangeFirst > u && rangeFirst < next)
                next = rangeFirst;
            if (tailFirst > u && tailFirst < next)
                next = tailFirst;
            uint64_t last = next * clustersPerUnit < total ? next * clustersPerUnit : total;
            sliceRuns(*old, firstCluster, last - firstCluster, slice);
            ok = fresh.appendRuns(slice);
            u = next;
            continue;
        }
        uint64_t start = u * unitBytes;
        uint64_t end = start + unitBytes;
        // The last unit may have fewer clusters than a full unit.
        uint64_t clusters = total - firstCluster < clustersPerUnit ? total - firstCluster
                                                                   : clustersPerUnit;
        sliceRuns(*old, firstCluster, clusters, slice);
        uint64_t index = u++;
        // In resize mode every unit that ends past the offset counts as touched, since the write
        // will run to its end or past it.
        bool overlaps = resize ? end > offset : start < offset + count && end > offset;
        bool endsSparse = slice.getSize() != 0 && slice[slice.getSize() - 1].kind != kRunAllocated;
        // A compressed unit is recognised as one whose runs end sparse yet hold some clusters, for
        // example 10 allocated and 6 sparse clusters of a 16-cluster unit.
        bool compressedUnit = compressed && endsSparse && slice.allocatedClusterCount() != 0;
        bool tail = initialized < dataSize && end > initialized && start < dataSize;
        bool rewrite = (overlaps || tail) && compressedUnit;
        // A hole needs clusters only when the data puts a non-zero byte on it; zero bytes can stay
        // on holes.
        if (!rewrite && overlaps && slice.hasSparseRun())
            rewrite = nonZeroOnHoles(slice, firstCluster, clusterSize, offset, count, data);
        if (!rewrite && !tail) {
            ok = fresh.appendRuns(slice);
            continue;
        }
        // The two buffers are allocated once, on the first unit that needs them, and reused for
        // every later unit.
        if (unit == nullptr) {
            unit = static_cast<unsigned char*>(allocMemory(size_t(unitBytes)));
            work = static_cast<unsigned char*>(allocMemory(size_t(unitBytes)));
        }
        if (!readUnit(index, clustersPerUnit, unit, work)) {
            ok = false;
            break;
        }
        if (rewrite) {
            // The unit's bytes go onto new clusters appended to fresh. The new clusters are
            // recorded in allocated so a failure can free them. A non-zero result means clusters
            // were left missing.
            if (fresh.allocate(int64_t(clusters), unit, ntfs, &allocated) != 0) {
                ok = false;
                break;
            }
            // The old clusters are only queued; they are freed after the new list is in place.
            addAllocated(slice, queued);
            changed = true;
            continue;
        }
        // An uninitialised tail written back as zeros through its runs.
        uint64_t at = 0;
        // Sparse runs are skipped, but at still advances over them, so each allocated run gets the
        // bytes at its own place in the unit.
        for (size_t i = 0; i < slice.getSize() && ok; ++i) {
            if (slice[i].kind == kRunAllocated)
                ok = ntfs->writeClusters(uint64_t(slice[i].lcn), uint64_t(slice[i].clusterCount),
                                         unit + at * clusterSize);
            at += uint64_t(slice[i].clusterCount);
        }
        ok = ok && fresh.appendRuns(slice);
    }
    free(unit);
    free(work);
    // The old list goes either way: on failure the attribute keeps the runs it holds, and fresh is
    // discarded.
    delete old;
    if (!ok) {
        // kNtfsAttributeTooBig is set only when nothing set an error earlier, so the first cause
        // is kept.
        if (ntfs->errorCode == 0)
            ntfs->setError(kNtfsAttributeTooBig);
        freeAll(allocated, ntfs);
        return false;
    }
    if (changed) {
        fresh.normaliseSparse(ntfs);
        // replaceRuns puts the old runs back itself on failure; only the newly allocated clusters
        // need freeing here.
        if (!replaceRuns(fresh)) {
            freeAll(allocated, ntfs);
            return false;
        }
        if (resize) {
            // Example: 5 clusters of 4096 bytes give stored 20480. With offset 16384 and count
            // 8192, the sizes are capped at 20480.
            uint64_t stored = fresh.clusterCount() * clusterSize;
            writeLe64(bytes + 40, stored);
            uint64_t size = offset + count < stored ? offset + count : stored;
            setSizes(size, size);
        }
        int64_t delta = int64_t(allocated.allocatedClusterCount()) -
                        int64_t(queued.allocatedClusterCount());
        if (isCompressedOrSparse() && hasCompressedSizeField())
            record->addCompressedSize(this, delta * int64_t(clusterSize));
        // The queued clusters are freed last, once the records already point at the new clusters.
        freeAll(queued, ntfs);
    }
    // Every unit of an uninitialised tail was written above, so the initialized size can now equal
    // the data size.
    if (getInitializedSize() < getDataSize())
        setSizes(getDataSize(), getDataSize());
    return true;
}

// Returns the bytes written, stopping at the first failure. Partial clusters go through the
// driver's shared clusterBuffer.
size_t NTFS_AttributNonResident::writeThroughRuns(uint64_t offset, size_t count,
                                                  const unsigned char* source)
{
    NTFS_Driver* ntfs = driver();
    uint64_t clusterSize = ntfs->getClusterSize();
    unsigned char* cluster = static_cast<unsigned char*>(ntfs->clusterBuffer.data());
    size_t done = 0;
    while (done < count) {
        uint64_t position = offset + done;
        int64_t lcn = 0;
        int kind = 0;
        uint64_t runLeft = 0;
        // mapVcn gives the LCN, the run kind and how many clusters are left in the run from that
        // VCN.
        if (!mapVcn(position / clusterSize, &lcn, &kind, &runLeft)) {
            ntfs->setError(kDriverModifyIncomplete);
            return done;
        }
        uint64_t inside = position % clusterSize;
        size_t left = count - done;
        if (kind != kRunAllocated) {
            // The preparation gave clusters to every non-zero byte.
            uint64_t skip = runLeft * clusterSize - inside;
            done += left < skip ? left : size_t(skip);
            continue;
        }
        // Whole clusters are written straight from the source, but never past the end of the
        // current run.
        if (inside == 0 && left >= clusterSize) {
            uint64_t clusters = left / clusterSize;
            if (clusters > runLeft)
                clusters = runLeft;
            if (!ntfs->writeClusters(uint64_t(lcn), clusters, source + done))
                return done;
            done += size_t(clusters * clusterSize);
            continue;
        }
        size_t n = left < clusterSize - inside ? left : size_t(clusterSize - inside);
        // A partial cluster is read, patched and written back, so its other bytes are kept.
        if (!ntfs->readClusters(uint64_t(lcn), 1, cluster))
            return done;
        memcpy(cluster + inside, source + done, n);
        if (!ntfs->writeClusters(uint64_t(lcn), 1, cluster))
            return done;
        done += n;
    }
    return done;
}

size_t NTFS_AttributNonResident::writeInPlace(uint64_t offset, size_t count, const void* source)
{
    // Pieces after the first hand the call to the first piece.
    if (firstPiece != nullptr)
        return firstPiece->writeInPlace(offset, count, source);
    NTFS_Driver* ntfs = driver();
    if (isEncryptedData()) {
        ntfs->setError(kNtfsEncrypted);
        return 0;
    }
    uint64_t dataSize = getDataSize();
    // Only bytes already inside the data size can change. An offset at or past the end fails even
    // when count is 0.
    if (offset >= dataSize || count > dataSize - offset) {
        ntfs->setError(kIoModifyAfterEnd);
        return 0;
    }
    if (count == 0)
        return 0;
    const unsigned char* bytesIn = static_cast<const unsigned char*>(source);
    if (!prepareUnits(offset, count, bytesIn, false))
        return 0;
    return writeThroughRuns(offset, count, bytesIn);
}

size_t NTFS_AttributNonResident::write(uint64_t offset, size_t count, const void* source)
{
    if (firstPiece != nullptr)
        return firstPiece->write(offset, count, source);
    NTFS_Driver* ntfs = driver();
    if (isEncryptedData()) {
        ntfs->setError(kNtfsEncrypted);
        return 0;
    }
    // An offset equal to the data size is allowed and appends.
    if (offset > getDataSize()) {
        ntfs->setError(kIoWriteAfterEnd);
        return 0;
    }
    const unsigned char* bytesIn = static_cast<const unsigned char*>(source);
    // Resize mode drops the units past the offset before setSize grows the attribute to the new
    // end.
    if (!prepareUnits(offset, count, bytesIn, true))
        return 0;
    uint64_t reached = setSize(offset + count, false);
    size_t written = 0;
    if (reached > offset) {
        size_t wanted = size_t(reached - offset);
        written = writeThroughRuns(offset, wanted, bytesIn);
        if (written < wanted) {
            int code = ntfs->errorCode;
            // A short write cuts the size back to what was written. The write's error code is set
            // again afterwards, so it is the one reported.
            setSize(offset + written, false);
            ntfs->setError(code);
        }
    } else if (reached != offset) {
        // A size below the offset after setSize counts as a size error.
        ntfs->setError(kNtfsAttributeSize);
    }
    return written;
}
