// NTFS_DriverBitmap.cpp -- $Bitmap in memory: loading, the MFT zone kept
// free for $MFT to grow into, allocation, freeing, free size and flush.
#include "filesystems/ntfs/NTFS_Driver.h"

#include <cerrno>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"

// $Bitmap is MFT record 6; loadBitmap opens it by this number and then also checks that the record
// is named $Bitmap.
static const uint64_t kBitmapRecord = 6;

NTFS_MFT* NTFS_Driver::loadBitmap(bool strict, BitMap** loaded)
{
    *loaded = nullptr;
    bool failed = false;
    NTFS_MFT* record = NTFS_MFT::open(kBitmapRecord, this, &failed);
    if (record == nullptr)
        return nullptr;
    // The checks run in order and the first failure sets the code: name, then an unnamed $DATA,
    // then non-resident with runs, then no sparse run, then neither compressed nor encrypted, then
    // fully initialised. Together they let the map be read straight from its clusters.
    NTFS_Attribut* data = record->findAttribute(kAttrData, nullptr, 0);
    NTFS_DataRunList* runs = nullptr;
    int error = 0;
    if (!record->hasAsciiName("$Bitmap"))
        error = kNtfsBitmapName;
    else if (data == nullptr)
        error = kNtfsAttributeNotFound;
    else if (!data->isNonResident() || (runs = data->getRuns()) == nullptr ||
             runs->getSize() == 0)
        error = kNtfsBitmapResident;
    else if (runs->hasSparseRun())
        error = kNtfsBitmapSparse;
    else if ((data->getFlags() & (kAttrCompressed | kAttrEncrypted)) != 0)
        error = kNtfsEncryptedOrCompressed;
    else if (data->getDataSize() != data->getInitializedSize())
        error = kNtfsInitializedSize;
    // size is taken outside the error test so that a missing $DATA gives 0 instead of being
    // dereferenced.
    uint64_t size = data != nullptr ? data->getDataSize() : 0;
    if (error == 0) {
        // Bytes needed for one bit per cluster, rounded up to a multiple of 8: 1000 clusters give
        // 125 bytes, rounded to 128. Only strict loads refuse a shorter map, and the 32-bit bound
        // keeps size within what the size_t read takes.
        uint64_t needed = ((getClusterCount() + 7) / 8 + 7) & ~uint64_t(7);
        // The map is sized from the data size: it must lie in the clusters
        // the runs hold.
        uint64_t stored = runs->allocatedClusterCount() * getClusterSize();
        if (size > 0xFFFFFFFF || size > stored || (strict && size < needed))
            error = kNtfsBitmapSize;
    }
    // The run list serves only the checks above and is freed on every path.
    delete runs;
    if (error == 0) {
        BitMap* map = new BitMap;
        // size * 8 bits, so a 128-byte map has 1024 bits even on a volume of 1000 clusters.
        map->init(size * 8, sectorsPerCluster);
        // A short read counts as failure: the map is released and deleted and the record released,
        // with no error code set here.
        if (data->read(0, size_t(size), map->bits) == size) {
            *loaded = map;
            return record;
        }
        map->release();
        delete map;
    } else {
        setError(error);
    }
    record->release();
    return nullptr;
}

// The map is loaded once and kept. reserveZone also makes the load strict about the map covering
// every cluster, and a later call on an already loaded map returns at once without reserving.
bool NTFS_Driver::ensureBitmap(bool reserveZone)
{
    if (bitmap != nullptr)
        return true;
    bitmapRecord = loadBitmap(reserveZone, &bitmap);
    if (bitmapRecord == nullptr)
        return false;
    if (reserveZone)
        reserveMftZone();
    return true;
}

// A zone is placed only when none is held, its start lies on the volume and its start cluster is
// free. The clear run found must begin exactly at mftZoneStart, and an eighth of the clusters is
// passed as the wanted length (80000 clusters give 10000). Its bits are then set so allocations
// pass over it.
void NTFS_Driver::reserveMftZone()
{
    uint64_t clusters = getClusterCount();
    if (bitmap == nullptr || mftZoneLength != 0 || mftZoneStart >= clusters ||
        bitmap->testBit(mftZoneStart))
        return;
    uint64_t position = mftZoneStart;
    uint64_t length = 0;
    if (bitmap->findClearRunBelow(position, length, clusters, clusters / 8) &&
        position == mftZoneStart && length != 0) {
        mftZoneLength = length;
        bitmap->setRange(mftZoneStart, length);
    }
}

// Clearing restores the map exactly, because reserveMftZone only sets a run it found clear;
// mftZoneStart is kept so the zone can be placed again from the same start.
void NTFS_Driver::releaseMftZone()
{
    if (mftZoneLength == 0)
        return;
    bitmap->clearRange(mftZoneStart, mftZoneLength);
    mftZoneLength = 0;
}

// Bits past the cluster count (the map is whole bytes, often whole 8-byte
// words) are never handed out.
uint32_t NTFS_Driver::takeRun(uint64_t& first, uint32_t count, int mode, bool hinted)
{
    uint64_t clusters = getClusterCount();
    uint64_t position = hinted ? first : 0;
    uint64_t length = 0;
    bool found;
    // A hint, or mode 2, searches with findClearRunBelow from position (the hint, or 0); mode 1
    // looks for a run of count clusters; any other mode looks for the longest clear run.
    if (hinted || mode == 2)
        found = bitmap->findClearRunBelow(position, length, clusters, count);
    else if (mode == 1)
        found = bitmap->findClearRunOfLength(count, position, length);
    else
        found = bitmap->findLongestClearRunBelow(position, clusters, length);
    if (!found || position >= clusters)
        return 0;
    // Clipping example: a run found at 995 with length 20 on 1000 clusters is cut to 5, then to
    // count if that is smaller.
    if (length > clusters - position)
        length = clusters - position;
    if (length > count)
        length = count;
    first = position;
    return uint32_t(length);
}

uint32_t NTFS_Driver::allocateClusters(uint64_t& first, uint32_t count, int mode)
{
    if (count == 0 || !ensureBitmap(true))
        return 0;
    ++operationDepth;
    bool zoneMoves = false;
    uint32_t length = 0;
    // A nonzero first is a hint that the file continues there. When it is the zone's start, the
    // zone is released so the file can grow into it, and afterwards the zone moves to just past
    // what was taken.
    if (first != 0) {
        if (first == mftZoneStart) {
            releaseMftZone();
            zoneMoves = true;
        }
        // The hint is used only if its own cluster is free; otherwise the whole map is searched.
        if (first < getClusterCount() && !bitmap->testBit(first))
            length = takeRun(first, count, mode, true);
    }
    if (length == 0) {
        first = 0;
        length = takeRun(first, count, mode, false);
        // Rather than scatter a file over crumbs, the zone is given up.
        if ((length == 0 || length < count / 8) && mftZoneLength != 0) {
            // With the zone released, the retry takes the longest clear run (mode 0);
            // mftZoneLength is now 0, so the retry cannot come back here. E.g. count 800 with a
            // best run of 50, below 100, triggers it. The depth is lowered first so the retry's
            // own count stays balanced.
            releaseMftZone();
            --operationDepth;
            first = 0;
            return allocateClusters(first, count, 0);
        }
        if (length == 0) {
            // ENOSPC is set only once the zone, if there was one, has been given up.
            setError(ENOSPC);
            --operationDepth;
            return 0;
        }
    }
    if (length != 0) {
        bitmap->setRange(first, length);
        bitmapModified = true;
    }
    if (zoneMoves) {
        // E.g. a hinted run of 300 taken at zone start 5000 moves the zone start to 5300 and tries
        // to reserve a zone from there.
        mftZoneStart = first + length;
        reserveMftZone();
    }
    --operationDepth;
    return length;
}

bool NTFS_Driver::freeClusters(uint64_t first, uint64_t count)
{
    // Zero clusters, or a start past the volume, succeed with nothing changed; a tail past the end
    // is clipped.
    if (count == 0)
        return true;
    if (!ensureBitmap(true))
        return false;
    uint64_t clusters = getClusterCount();
    if (first >= clusters)
        return true;
    if (count > clusters - first)
        count = clusters - first;
    bitmap->clearRange(first, count);
    bitmapModified = true;
    // The zone grows backwards over clusters freed just before it.
    if (first + count == mftZoneStart) {
        // E.g. with the zone at 5000 and clusters 4900 to 4999 freed, the zone is released and
        // placed again from 4900.
        releaseMftZone();
        mftZoneStart = first;
        reserveMftZone();
    }
    return true;
}

uint64_t NTFS_Driver::getFreeSize(const char*)
{
    if (!ensureBitmap(true))
        return 0;
    // The zone is released while counting so its clusters count as free, then reserved again only
    // if it was held.
    bool reserved = mftZoneLength != 0;
    releaseMftZone();
    uint64_t free = bitmap->countClearBitsInRange(0, getClusterCount());
    if (reserved)
        reserveMftZone();
    // Bits past the cluster count lie outside the counted range and add nothing.
    return free * getClusterSize();
}

bool NTFS_Driver::flush()
{
    // The base flush runs first; its result is combined with the bitmap write.
    bool ok = Driver::flush();
    ++operationDepth;
    if (bitmapModified) {
        if (readOnly) {
            setError(kDriverReadOnly);
            ok = false;
        } else {
            // The zone is a reservation in memory: never written.
            bool reserved = mftZoneLength != 0;
            // Released before writing so reserved clusters reach the disk as free, and reserved
            // again afterwards. The whole $DATA is rewritten in place at its current size, which
            // loadBitmap tied to the map's byte length.
            releaseMftZone();
            uint64_t size = bitmapRecord->getAttributeSize(kAttrData, nullptr, 0);
            if (bitmapRecord->writeAttributeInPlace(kAttrData, nullptr, 0, 0, size_t(size),
                                                    bitmap->bits) == size) {
                bitmapModified = false;
            } else {
                // On failure the driver is marked modified and bitmapModified stays set, so a
                // later flush writes the map again.
                markModified();
                ok = false;
            }
            if (reserved)
                reserveMftZone();
        }
    }
    --operationDepth;
    return endModification(ok);
}
