// NTFS_DataRunListClusters.cpp -- the run-list operations that reach the
// volume's clusters through the driver: freeing, allocating, reading and
// writing every cluster.
#include "filesystems/ntfs/NTFS_DataRunList.h"

#include <cerrno>
#include <cstring>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsCodes.h"

void NTFS_DataRunList::normaliseSparse(NTFS_Driver* driver)
{
    // Before version 3 the kind-1 form is kept as it is.
    if (driver->majorVersion <= 2)
        return;
    for (size_t i = 0; i < count; ++i) {
        if (items[i].kind != kRunMinusOne)
            continue;
        items[i].kind = kRunSparse;
        // A kind-2 run stores the lcn of the run before it, so its delta is 0 and it encodes
        // without LCN bytes; a leading one gets 0.
        items[i].lcn = i == 0 ? 0 : items[i - 1].lcn;
    }
}

// Works from the end: whole runs are removed until fewer clusters remain than the last run holds,
// and that run is then shortened. Sparse runs, or a null driver, only trim the list. A failed free
// marks the volume modified and stops, leaving that run in place, and the answer counts the
// clusters still to drop.
int64_t NTFS_DataRunList::freeTail(int64_t clusters, NTFS_Driver* driver)
{
    while (clusters > 0) {
        if (count == 0) {
            // More clusters were asked for than the list holds; the rest is answered.
            if (driver != nullptr)
                driver->setError(kNtfsRunsShort);
            break;
        }
        NTFS_DataRun& last = items[count - 1];
        if (clusters < last.clusterCount) {
            // Frees the tail of the run. Example: lcn 1000 with 50 clusters, dropping 20, frees
            // clusters 1030 to 1049 and leaves 30.
            if (driver != nullptr && last.kind == kRunAllocated &&
                !driver->freeClusters(uint64_t(last.lcn + last.clusterCount - clusters),
                                      uint64_t(clusters))) {
                driver->markModified();
                break;
            }
            last.clusterCount -= clusters;
            clusters = 0;
            break;
        }
        if (driver != nullptr && last.kind == kRunAllocated &&
            !driver->freeClusters(uint64_t(last.lcn), uint64_t(last.clusterCount))) {
            driver->markModified();
            break;
        }
        clusters -= last.clusterCount;
        remove(count - 1);
    }
    return clusters;
}

// Sizes above 4 GiB are refused: the buffer is one block in memory.
static bool totalFits(const NTFS_DataRunList& list, NTFS_Driver* driver)
{
    uint64_t clusters = list.clusterCount();
    uint64_t size = driver->getClusterSize();
    // Compares by division so that clusters * size cannot overflow. Example: with 4096-byte
    // clusters, at most 1048575 clusters pass. A size of 0 passes.
    if (size != 0 && clusters > 0xFFFFFFFFULL / size) {
        driver->setError(EFBIG);
        return false;
    }
    return true;
}

// Runs lie end to end in buffer in list order, so offset is the run's first VCN times the cluster
// size; buffer must hold clusterCount clusters.
bool NTFS_DataRunList::readAll(void* buffer, NTFS_Driver* driver)
{
    if (!totalFits(*this, driver))
        return false;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t size = driver->getClusterSize();
    uint64_t offset = 0;
    for (size_t i = 0; i < count; ++i) {
        uint64_t bytes = uint64_t(items[i].clusterCount) * size;
        // Sparse runs of either kind read as zeros, without touching the volume.
        if (items[i].kind != kRunAllocated)
            memset(out + offset, 0, size_t(bytes));
        else if (!driver->readClusters(uint64_t(items[i].lcn), uint64_t(items[i].clusterCount),
                                       out + offset))
            return false;
        offset += bytes;
    }
    return true;
}

bool NTFS_DataRunList::writeAll(const void* buffer, NTFS_Driver* driver)
{
    if (!totalFits(*this, driver))
        return false;
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    uint64_t size = driver->getClusterSize();
    uint64_t offset = 0;
    // Sparse runs are skipped but still advance offset, so each allocated run writes the bytes at
    // its own position in buffer.
    for (size_t i = 0; i < count; ++i) {
        uint64_t bytes = uint64_t(items[i].clusterCount) * size;
        if (items[i].kind == kRunAllocated &&
            !driver->writeClusters(uint64_t(items[i].lcn), uint64_t(items[i].clusterCount),
                                   in + offset))
            return false;
        offset += bytes;
    }
    return true;
}

int64_t NTFS_DataRunList::allocate(int64_t clusters, bool sparse, uint64_t& budget,
                                   NTFS_Driver* driver, bool* outOfRoom)
{
    return allocate(clusters, sparse, budget, nullptr, driver, nullptr, outOfRoom);
}

int64_t NTFS_DataRunList::allocate(int64_t clusters, const unsigned char* data,
                                   NTFS_Driver* driver, NTFS_DataRunList* collecting)
{
    // A 32-bit budget. The caller gets no outOfRoom, only the clusters not obtained.
    uint64_t budget = 0xFFFFFFFF;
    bool outOfRoom = false;
    return allocate(clusters, false, budget, data, driver, collecting, &outOfRoom);
}

// Each turn asks the driver for one run (near the end of the list first,
// then anywhere), keeps what fits the budget, and writes the data there.
// Clusters whose write failed are dropped from the list but stay
// allocated until the end, so the next search cannot hand them out again.
int64_t NTFS_DataRunList::allocate(int64_t clusters, bool sparse, uint64_t& budget,
                                   const unsigned char* data, NTFS_Driver* driver,
                                   NTFS_DataRunList* collecting, bool* outOfRoom)
{
    *outOfRoom = false;
    if (clusters <= 0)
        return 0;
    // The list's current encoded size, terminator included, comes out of budget first, so what is
    // left is the room for new bytes that appendRun spends.
    size_t size = encodedSize();
    if (budget < size) {
        driver->setError(kNtfsAttributeTooBig);
        *outOfRoom = true;
        return clusters;
    }
    budget -= size;

    if (sparse) {
        // From version 3, sparse runs carry no LCN bytes and sit at the previous lcn; older
        // versions use -1.
        int kind = driver->majorVersion >= 3 ? kRunSparse : kRunMinusOne;
        int64_t lcn = kind == kRunSparse ? lastLcn() : -1;
        int64_t taken = appendRun(lcn, clusters, kind, budget);
        // collecting gets a copy of the run just added to this list.
        if (taken != 0 && collecting != nullptr) {
            NTFS_DataRun run = { lcn, taken, kind };
            if (!collecting->appendRuns(run)) {
                driver->setError(kNtfsAttributeTooBig);
                *outOfRoom = true;
                return clusters - taken;
            }
        }
        if (taken == clusters)
            return 0;
        driver->setError(kNtfsAttributeTooBig);
        *outOfRoom = true;
        return clusters - taken;
    }

    int code = 0;
    NTFS_DataRunList failedRuns;
    uint64_t clusterSize = driver->getClusterSize();
    uint64_t goal = 0;
    // The first request aims just past the last allocated run, so that new clusters can join it;
    // every later turn uses goal 0.
    if (count != 0 && items[count - 1].kind == kRunAllocated)
        goal = uint64_t(items[count - 1].lcn + items[count - 1].clusterCount);
    while (clusters > 0 && code == 0) {
        // One request asks for at most 0xFFFFFFFF clusters; the loop asks again for the rest.
        uint32_t wanted = clusters > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(clusters);
        uint64_t first = goal;
        uint32_t got = driver->allocateClusters(first, wanted, 0);
        if (got == 0) {
            code = driver->errorCode != 0 ? driver->errorCode : ENOSPC;
            break;
        }
        int64_t taken = appendRun(int64_t(first), got, kRunAllocated, budget);
        // Clusters that did not fit the budget are freed at once. code ends the loop after this
        // turn, but the part taken is still written and counted.
        if (taken < int64_t(got)) {
            if (!driver->freeClusters(first + uint64_t(taken), got - uint64_t(taken)))
                driver->markModified();
            code = kNtfsAttributeTooBig;
            *outOfRoom = true;
        }
        // A failed write leaves clusters and data as they were, so the next turn asks for the same
        // count elsewhere. freeTail without a driver only trims: the clusters just taken lie at
        // the list's end, even when they joined the last run.
        if (taken != 0 && data != nullptr &&
            !driver->writeClusters(first, uint64_t(taken), data)) {
            // Dropped from the list, kept allocated until the end.
            NTFS_DataRun bad = { int64_t(first), taken, kRunAllocated };
            failedRuns.add(bad);
            if (freeTail(taken, nullptr) != 0) {
                driver->markModified();
                code = kNtfsRunsShort;
                break;
            }
            goal = 0;
            continue;
        }
        if (taken != 0 && collecting != nullptr) {
            NTFS_DataRun run = { int64_t(first), taken, kRunAllocated };
            if (!collecting->appendRuns(run)) {
                // Here freeTail gets the driver, so the clusters taken are freed as well as
                // dropped.
                freeTail(taken, driver);
                code = kNtfsAttributeTooBig;
                *outOfRoom = true;
                break;
            }
        }
        if (data != nullptr)
            data += uint64_t(taken) * clusterSize;
        clusters -= taken;
        goal = 0;
    }
    // The clusters whose write failed are freed only now, when no further request can be made.
    for (size_t i = 0; i < failedRuns.getSize(); ++i)
        if (!driver->freeClusters(uint64_t(failedRuns[i].lcn),
                                  uint64_t(failedRuns[i].clusterCount)))
            driver->markModified();
    if (code != 0)
        driver->setError(driver->pickErrorCode(code));
    // The clusters still not obtained: 0 when every request was met.
    return clusters;
}
