// FAT_RepertoireBloc.cpp -- chained FAT directories.
#include "filesystems/fat/FAT_RepertoireBloc.h"

#include <cerrno>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/fat/FAT_Driver.h"
#include "filesystems/fat/FatCodes.h"

namespace {

// A directory stays below this size.
const uint64_t kMaxDirectoryBytes = 0x200000;

}  // namespace

// Takes the chain over and reads its clusters in logical order into the driver's shared cluster
// buffer, parsing each sector in turn. A null chain leaves the error at EINVAL. A missing cluster
// or a failed read empties the list, deletes the chain and leaves *failed true.
FAT_RepertoireBloc::FAT_RepertoireBloc(FAT_Driver* driver, uint64_t identifier_, BlockList* chain_,
                                       bool* failed)
    : FAT_Repertoire(driver, identifier_), chain(chain_)
{
    *failed = true;
    if (chain == nullptr) {
        driver->errorCode = EINVAL;
        return;
    }
    const T_FatLayout& layout = driver->getLayout();
    unsigned char* buffer = (unsigned char*)driver->clusterBuffer.data();
    FatSlotParser parser(identifier);
    bool ended = false;
    // Reading stops at the cluster holding the end mark, so the clusters after it are never read.
    for (uint64_t logical = 0; logical < chain->totalBlocks && !ended; ++logical) {
        uint64_t cluster = clusterAt(logical);
        if (cluster == 0 || !driver->readClusters(cluster, 1, buffer)) {
            clearEntries();
            delete chain;
            chain = nullptr;
            return;
        }
        // Each sector is parsed with its own absolute number. With 4 sectors per cluster, the
        // cluster's sectors are numbered sector + 0 to sector + 3.
        uint64_t sector = driver->clusterToSector(cluster);
        for (uint32_t i = 0; i < layout.sectorsPerCluster && !ended; ++i)
            ended = parse(parser, buffer + (size_t)i * layout.bytesPerSector, layout.bytesPerSector,
                          sector + i);
    }
    finishParse(parser);
    *failed = false;
}

FAT_RepertoireBloc::~FAT_RepertoireBloc()
{
    delete chain;
}

// A refusal returns 0 with errorCode set, and callers treat 0 as failure because valid clusters
// start at 2. A logical cluster past the chain, a hole and an uninitialised run are each refused.
// So is any cluster outside 2 to clusterCount + 1, which is 2 to 1001 with 1000 clusters.
uint64_t FAT_RepertoireBloc::clusterAt(uint64_t logical)
{
    uint64_t first = 0;
    bool hole = false;
    bool initialised = false;
    if (chain->pieceAt(logical, 1, first, hole, initialised) == 0) {
        driver->errorCode = kFatInvalidChain;
        return 0;
    }
    if (hole) {
        driver->errorCode = kFatSparseDirectory;
        return 0;
    }
    if (!initialised) {
        driver->errorCode = kFatUninitialisedDirectory;
        return 0;
    }
    if (first < 2 || first > fatDriver()->getClusterCount() + 1) {
        driver->errorCode = kFatInvalidCluster;
        return 0;
    }
    return first;
}

// With 32-byte slots, 3 clusters of 4096 bytes give 384 slots. The result is clamped to the 32-bit
// range.
uint32_t FAT_RepertoireBloc::capacitySlots()
{
    uint64_t slots = chain->totalBlocks * fatDriver()->getClusterSize() / kFatSlotSize;
    return slots > 0xFFFFFFFF ? 0xFFFFFFFF : (uint32_t)slots;
}

// Slot 130, with 32-byte slots, 2048-byte clusters and 512-byte sectors, lies at byte 4128. That
// is logical cluster 2, byte 32 of it, so the cluster's first sector at offset 32. A slot past the
// chain fails through clusterAt.
bool FAT_RepertoireBloc::locateEntrySlots(uint32_t slot, uint64_t* sector, uint32_t* offset)
{
    if (slot == 0) {
        driver->errorCode = EINVAL;
        return false;
    }
    FAT_Driver* d = fatDriver();
    uint32_t clusterSize = d->getClusterSize();
    uint32_t bytes = d->getLayout().bytesPerSector;
    uint64_t at = (uint64_t)(slot - 1) * kFatSlotSize;
    uint64_t cluster = clusterAt(at / clusterSize);
    if (cluster == 0)
        return false;
    *sector = d->clusterToSector(cluster) + (at % clusterSize) / bytes;
    *offset = (uint32_t)(at % bytes);
    return true;
}

// Overwrites the shared cluster buffer. It stops at the first failure, leaving the earlier
// clusters zeroed.
bool FAT_RepertoireBloc::zeroClusters(uint64_t firstLogical, uint64_t count)
{
    FAT_Driver* d = fatDriver();
    void* zeros = d->clusterBuffer.data();
    memset(zeros, 0, d->getClusterSize());
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t cluster = clusterAt(firstLogical + i);
        if (cluster == 0 || !d->writeClusters(cluster, 1, zeros))
            return false;
    }
    return true;
}

bool FAT_RepertoireBloc::allocateEntrySlots(uint32_t last, bool* grown)
{
    *grown = false;
    if (last <= capacitySlots())
        return true;
    FAT_Driver* d = fatDriver();
    uint64_t clusterSize = d->getClusterSize();
    // The count is rounded up: last 200 with 32-byte slots and 4096-byte clusters is 6400 bytes,
    // which needs 2 clusters. It is always above totalBlocks here.
    uint64_t needed = ((uint64_t)last * kFatSlotSize + clusterSize - 1) / clusterSize;
    uint64_t missing = needed - chain->totalBlocks;
    // The directory must stay strictly below 2 MiB, so reaching exactly 2 MiB is refused.
    if (needed * clusterSize >= kMaxDirectoryBytes) {
        d->errorCode = EFBIG;
        return false;
    }
    uint64_t before = chain->totalBlocks;
    uint32_t added = chain->growAfterLast((uint32_t)missing);
    // Whatever was added is given back, so the chain keeps its length on failure. The error is
    // kept across shrink, and ENOSPC stands in when no step set one.
    if (added < missing || !zeroClusters(before, added)) {
        int code = d->errorCode != 0 ? d->errorCode : ENOSPC;
        if (added != 0)
            chain->shrink(added);
        d->errorCode = code;
        return false;
    }
    pendingWrite = true;
    *grown = true;
    return true;
}

// For identifier 0 the chain goes to the driver as the root chain. Otherwise the parent's
// identifier is taken from this list's ".." entry and the parent is opened. This directory's short
// entry is found there by its first cluster, and the chain is written through that entry's short
// slot.
bool FAT_RepertoireBloc::writeBack()
{
    if (!pendingWrite)
        return true;
    FAT_Driver* d = fatDriver();
    bool ok = false;
    if (identifier == 0) {
        ok = d->setRootChain(chain);
    } else {
        size_t dotDot = 0;
        while (dotDot < entries.getSize() && strcmp(entries[dotDot]->name, "..") != 0)
            ++dotDot;
        if (dotDot == entries.getSize()) {
            d->errorCode = ENOENT;
        } else {
            uint64_t parentId = entries[dotDot]->identifier;
            Repertoire_Driver* opened = d->openDirectoryById(parentId);
            if (opened != nullptr) {
                FAT_Repertoire* parent = static_cast<FAT_Repertoire*>(opened);
                FAT_DirEntry* own = parent->findShortEntryByCluster(identifier);
                // The parent's identifier as the driver knows it (the FAT32
                // root is 0 whatever ".." says).
                ok = own != nullptr &&
                     d->writeFileChain(parent->identifier, own->shortSlot(), 0, chain);
                // Saved because closing the parent can change errorCode. The write's error is
                // restored only when the close succeeds.
                int code = d->errorCode;
                if (!d->closeDriverDirectory(&opened))
                    ok = false;
                else if (!ok)
                    d->errorCode = code;
            }
        }
    }
    // Cleared even on failure, so a later call does not retry. A failure marks the volume modified
    // instead.
    pendingWrite = false;
    if (!ok)
        d->markModified();
    return ok;
}
