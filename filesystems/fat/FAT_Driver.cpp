// FAT_Driver.cpp -- the FAT volume common to the three widths.
#include "filesystems/fat/FAT_Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/fat/FAT_File.h"
#include "filesystems/fat/FAT_Repertoire.h"
#include "filesystems/fat/FAT_RepertoireBloc.h"
#include "filesystems/fat/FAT_RepertoireSecteur.h"
#include "filesystems/fat/FatClusterMap.h"
#include "filesystems/fat/FatCodes.h"
#include "filesystems/fat/FatOperationScope.h"
#include "filesystems/fat/FatMessages.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"
#include "host/TransferLimits.h"

namespace {

// Answered whenever the volume cannot be written; the other two sets add one bit to it.
const unsigned kCapabilitiesReadOnly = kCapFilesystem | kCapShortNames | kCapNoCase |
                                       kCapDirectoryIdentifiers | kCapFullSupport | kCapRead;
// Answered for a writable volume whose unclean mark was found at mount and is being kept
// (keepDirty).
const unsigned kCapabilitiesKeepDirty = kCapabilitiesReadOnly | kCapRewrite;
const unsigned kCapabilitiesFull = kCapabilitiesReadOnly | kCapHost;

bool isFatMediaByte(uint8_t media)
{
    // Accepts 0xF0 and every value from 0xF8 to 0xFF; any other media byte fails the mount in the
    // constructor.
    return media == 0xF0 || media >= 0xF8;
}

}  // namespace

// *failed is set first and never cleared here: only completeMount clears it, once the width's
// constructor has added its own rules. Each early return leaves baseMounted false with errorCode
// telling why.
FAT_Driver::FAT_Driver(int kind, Support_Bloc* support_, FatWidth width, bool* failed,
                       bool readOnly_)
    : Driver(kind, support_, readOnly_), bootSector(), layout(), fatChanged(false),
      usedMapTried(false), baseMounted(false), fatBits(width)
{
    *failed = true;
    if (support == nullptr) {
        errorCode = EINVAL;
        return;
    }
    uint32_t sectorSize = support->getSectorSize();
    // Rejected before anything is read, so the sector buffer below is never smaller than 512
    // bytes.
    if (sectorSize < 512) {
        errorCode = kDriverBadSectorSize;
        return;
    }
    currentDirectoryId = 0;
    AlignedBuffer first;
    unsigned char* sector = (unsigned char*)first.allocate(sectorSize, ioBufferAlignment());
    // Sector 0 is read into a buffer aligned for the support's I/O, and only its first
    // kFatBootSectorSize bytes are kept.
    if (!support->readSectorsChecked(0, 1, sector, nullptr)) {
        errorCode = kDriverBadSectorRead;
        return;
    }
    memcpy(bootSector, sector, kFatBootSectorSize);
    // The layout is decoded from the kept copy; the width decides whether the FAT32 form of the
    // fields is read.
    layout = readFatLayout(bootSector, width == kFat32);

    // Geometry is compared only when the support reports CHS access (nonzero); then the boot
    // sector's sectors per track and heads must equal the support's.
    bool geometryOk = support->getChsAccess() == 0 ||
                      (readLe16(bootSector + kFatSectorsPerTrack) == support->getSectorsPerTrack() &&
                       readLe16(bootSector + kFatHeads) == support->getHeads());
    // Every rule gives the same code: the common boot-sector check, bytes per sector equal to the
    // support's sector size, a FAT media byte, the geometry, and a support holding at least the
    // volume's total sectors.
    if (!checkFatBootSectorBase(bootSector) || layout.bytesPerSector != sectorSize ||
        !isFatMediaByte(bootSector[kFatMediaByte]) || !geometryOk ||
        support->getSectorCount() < layout.totalSectors) {
        errorCode = kFatInvalidBootSector;
        return;
    }
    size_t windowBytes = (size_t)FatTable::kWindowSectors * sectorSize;
    // The shared buffer is the larger of one cluster and the FAT window; for example, if the
    // window were 8 sectors of 512 bytes (4096) and a cluster 2048 bytes, 4096 bytes are
    // allocated.
    size_t bufferBytes = layout.clusterSize > windowBytes ? layout.clusterSize : windowBytes;
    clusterBuffer.allocate(bufferBytes, ioBufferAlignment());
    baseMounted = true;
}

FAT_Driver::~FAT_Driver()
{
    // Frees the used-cluster map's bits, whether ensureUsedMap or resetBadClusters built them.
    usedClusters.release();
}

void FAT_Driver::completeMount(bool* failed, bool readCleanBit)
{
    *failed = true;
    // The constructor's part failed: *failed stays true and its errorCode is kept.
    if (!baseMounted)
        return;
    // checkBootSector is virtual and is called here rather than in the constructor, since a
    // virtual call made while the base is being constructed never reaches the width's override.
    if (!checkBootSector(bootSector) || !fatLayoutFitsWidth(layout, fatBits)) {
        errorCode = kFatInvalidBootSector;
        return;
    }
    // The table is set up only once both checks pass, and takes the driver's readOnly flag.
    table.init(support, layout, fatBits, readOnly);
    support->setMediaDescriptor(bootSector[kFatMediaByte]);
    if (readCleanBit) {
        bool clean = true;
        // A clean bit that cannot be read fails the whole mount with the table's code.
        int code = table.readCleanBit(&clean);
        if (code != 0) {
            errorCode = code;
            return;
        }
        // Not shut down cleanly: the mark stays whatever this run does.
        if (!clean) {
            dirtyMarkSet = true;
            // keepDirty makes getCapabilities answer the keep-dirty set from now on.
            keepDirty = true;
        }
    }
    errorCode = 0;
    *failed = false;
}

bool FAT_Driver::checkBootSector(const unsigned char* boot)
{
    // The rules every width shares; widths override this to add their own.
    return checkFatBootSectorBase(boot);
}

uint32_t FAT_Driver::getRootCluster()
{
    // No root cluster: openDirectoryById maps an identifier onto 0 only when it is nonzero, so
    // this value never matches.
    return 0;
}

// FAT12 and FAT16: the root lies in fixed sectors after the FATs.
Repertoire_Driver* FAT_Driver::openRootDirectory()
{
    // The fixed root starts after the reserved sectors and every FAT copy; for example, 1 reserved
    // sector and 2 FATs of 9 sectors put it at sector 19, for rootDirSectors sectors.
    uint64_t first = layout.reservedSectors + (uint64_t)layout.numberOfFats * layout.sectorsPerFat;
    bool failed = false;
    FAT_RepertoireSecteur* root =
        new FAT_RepertoireSecteur(this, first, layout.rootDirSectors, &failed);
    // The directory reports failure through the flag, so the half-built object is deleted here.
    if (failed) {
        delete root;
        return nullptr;
    }
    return root;
}

bool FAT_Driver::setRootChain(BlockList* /*chain*/)
{
    // A FAT12 or FAT16 root lies in fixed sectors and has no chain to set.
    errorCode = ENOSYS;
    return false;
}

bool FAT_Driver::usesDosAttributes()
{
    return true;
}

unsigned FAT_Driver::getCapabilities()
{
    // A read-only mount, a missing support or a support that refuses writes all give the read-only
    // set.
    if (readOnly || support == nullptr || !support->isWritable())
        return kCapabilitiesReadOnly;
    return keepDirty ? kCapabilitiesKeepDirty : kCapabilitiesFull;
}

const char* FAT_Driver::getErrorText()
{
    const char* text = fatErrorText(errorCode);
    // FAT codes are named first; fatErrorText answers null for others, which fall back to the
    // common texts.
    return text != nullptr ? text : Driver::getErrorText();
}

uint64_t FAT_Driver::getRootDirectoryId()
{
    // The root is always 0, also on FAT32, where openDirectoryById maps the root's cluster onto 0.
    return 0;
}

uint32_t FAT_Driver::getClusterSize()
{
    return layout.clusterSize;
}

uint64_t FAT_Driver::getClusterCount()
{
    return layout.clusterCount;
}

uint64_t FAT_Driver::clusterToSector(uint64_t cluster) const
{
    // Data clusters are numbered from 2; for example, with the data starting at sector 33 and 4
    // sectors per cluster, cluster 5 starts at 33 + 3 * 4 = 45. readClusters and writeClusters
    // check the range before calling.
    return layout.firstDataSector + (cluster - 2) * layout.sectorsPerCluster;
}

bool FAT_Driver::readClusters(uint64_t first, uint64_t count, void* buffer)
{
    // The whole run must lie among the clusters, not its first one only.
    if (first < 2 || count > layout.clusterCount || first - 2 > layout.clusterCount - count) {
        errorCode = kFatInvalidCluster;
        return false;
    }
    // The sector count is the cluster count times sectorsPerCluster.
    if (!support->readSectorsChecked(clusterToSector(first), count * layout.sectorsPerCluster,
                                     buffer, nullptr)) {
        errorCode = kDriverBadSectorRead;
        return false;
    }
    return true;
}

bool FAT_Driver::writeClusters(uint64_t first, uint64_t count, const void* buffer)
{
    // Read-only is refused before the range is looked at.
    if (readOnly) {
        errorCode = kDriverReadOnly;
        return false;
    }
    if (first < 2 || count > layout.clusterCount || first - 2 > layout.clusterCount - count) {
        errorCode = kFatInvalidCluster;
        return false;
    }
    if (!support->writeSectorsAndNotify(clusterToSector(first), count * layout.sectorsPerCluster,
                                        buffer, nullptr)) {
        errorCode = kDriverBadSectorWrite;
        return false;
    }
    return true;
}

bool FAT_Driver::readSector(uint64_t sector, unsigned char* buffer)
{
    // No range check: directory code passes sectors it has located itself.
    if (!support->readSectorsChecked(sector, 1, buffer, nullptr)) {
        errorCode = kDriverBadSectorRead;
        return false;
    }
    return true;
}

bool FAT_Driver::writeSector(uint64_t sector, const unsigned char* buffer)
{
    if (readOnly) {
        errorCode = kDriverReadOnly;
        return false;
    }
    if (!support->writeSectorsAndNotify(sector, 1, buffer, nullptr)) {
        errorCode = kDriverBadSectorWrite;
        return false;
    }
    return true;
}

unsigned char* FAT_Driver::readBootSector()
{
    // The caller owns the returned sector and frees it with free, as this method does on failure.
    unsigned char* sector = (unsigned char*)allocMemory(support->getSectorSize());
    if (!readSector(0, sector)) {
        free(sector);
        return nullptr;
    }
    return sector;
}

bool FAT_Driver::setBootSector(const unsigned char* sector, bool /*alsoCopy*/)
{
    if (readOnly) {
        errorCode = kDriverReadOnly;
        return false;
    }
    // The cached copy is replaced before the write, so it holds the new bytes even when the write
    // fails; only sector 0 is written, whatever alsoCopy says.
    memcpy(bootSector, sector, kFatBootSectorSize);
    return writeSector(0, sector);
}

bool FAT_Driver::markUsedClusters(BitMap& map, uint64_t first, uint64_t count, int rule,
                                  bool* badSeen)
{
    // The scope operator picks the FatClusterMap.h function; without it, the call would resolve to
    // this member and recurse.
    int code = ::markUsedClusters(table, map, first, count, rule, badSeen);
    if (code != 0)
        errorCode = code;
    return code == 0;
}

bool FAT_Driver::invalidateFatWindow()
{
    // Entries still waiting in the window are written first; on failure the window is kept, so
    // nothing is dropped.
    int code = table.writeBack();
    if (code != 0) {
        errorCode = code;
        return false;
    }
    table.invalidate();
    return true;
}

bool FAT_Driver::setFatEntry(uint32_t n, uint32_t value)
{
    FatOperationScope scope(this);
    int code = table.set(n, value);
    if (code == kFatBadSectorAllFats)
        markModified();   // the write-back of the former window failed
    if (code != 0) {
        errorCode = code;
        return false;
    }
    return true;
}

// FAT12 answers true without writing. Otherwise the clean bit is written as the opposite of dirty,
// and errorCode is restored afterwards, so the outcome shows only in the result. A read-only mount
// answers false.
bool FAT_Driver::setVolumeDirty(bool dirty)
{
    if (fatBits == kFat12)
        return true;   // FAT12 has no clean bit
    // volumeFlagBusy makes a nested call answer false while a clean-bit write is under way.
    if (volumeFlagBusy)
        return false;
    volumeFlagBusy = true;
    int saved = errorCode;
    bool ok = !readOnly;
    if (ok) {
        FatOperationScope scope(this);
        ok = table.writeCleanBit(!dirty) == 0;
    }
    errorCode = saved;
    volumeFlagBusy = false;
    return ok;
}

bool FAT_Driver::ensureUsedMap()
{
    // An existing map answers true at once; a volume with no clusters answers false without
    // building anything.
    if (usedClusters.bitCount != 0 || layout.clusterCount == 0)
        return usedClusters.bitCount != 0;
    // A build that failed is never tried again during this mount; later calls answer false without
    // setting an error.
    if (usedMapTried)
        return false;
    usedMapTried = true;
    int code = buildUsedClusterMap(table, &usedClusters);
    if (code != 0) {
        errorCode = code;
        return false;
    }
    return true;
}

uint64_t FAT_Driver::getFreeSize(const char* /*path*/)
{
    clearError();
    if (!ensureUsedMap())
        return 0;
    // Free clusters times the cluster size; for example, 1000 clear bits with 4096-byte clusters
    // give 4,096,000 bytes. A map that cannot be built also gives 0.
    return usedClusters.countClearBits() * (uint64_t)layout.clusterSize;
}

uint32_t FAT_Driver::allocateClusters(uint64_t& goal, uint32_t count, int mode)
{
    // A request for zero clusters answers 0 without setting an error.
    if (count == 0 || !ensureUsedMap())
        return 0;
    // goal is handed on by reference, so allocateClusterRun can move it.
    uint32_t got = allocateClusterRun(usedClusters, goal, count, mode);
    if (got == 0) {
        errorCode = ENOSPC;
        return 0;
    }
    // fatChanged lets the flush know the FAT has work pending.
    fatChanged = true;
    return got;
}

bool FAT_Driver::freeClusters(uint64_t first, uint64_t count)
{
    if (!ensureUsedMap())
        return false;
    // Only the map changes: the FAT entries are zeroed separately, by clearChain.
    freeClusterRun(usedClusters, first, count);
    fatChanged = true;
    return true;
}

namespace {

void startModificationOf(void* driver)
{
    // The plain callback that resetBadClusterEntries takes, with the driver passed back as its
    // context.
    static_cast<Driver*>(driver)->startModification();
}

}  // namespace

bool FAT_Driver::resetBadClusters()
{
    FatOperationScope scope(this);
    // An existing map is updated in place; otherwise resetBadClusterEntries builds a fresh one
    // into built.
    bool existed = usedClusters.bitCount != 0;
    BitMap built;
    bool changed = false;
    int code = resetBadClusterEntries(table, existed ? &usedClusters : nullptr, &built,
                                      startModificationOf, this, &changed);
    if (changed)
        fatChanged = true;
    if (!existed) {
        // With no map before, no rebuild follows: a success adopts built, a failure frees its
        // bits, and ensureUsedMap will not try again during this mount.
        usedMapTried = true;
        if (code == 0)
            usedClusters = built;   // the record's bytes move over
        else
            built.release();
        // built is emptied so that its bits are never held twice once they belong to usedClusters.
        built.bits = nullptr;
        built.bitCount = 0;
    }
    if (code != 0) {
        errorCode = code;
        markModified();
        return false;
    }
    return true;
}

BlockList* FAT_Driver::readChain(uint32_t first)
{
    T_FatRuns runs;
    // The chain is read as runs of consecutive clusters and then copied run by run into a list the
    // caller owns.
    int code = chainReader.read(table, first, &runs);
    if (code != 0) {
        errorCode = code;
        return nullptr;
    }
    BlockList* chain = new BlockList(this, getEndOfChainValue());
    for (size_t i = 0; i < runs.getSize(); ++i)
        chain->appendRun(runs[i].first, runs[i].count);
    return chain;
}

bool FAT_Driver::linkChain(BlockList* chain)
{
    // Each cluster points to the next one of the list, across runs; the
    // last gets the end of chain. A hole or an uninitialised run has no
    // place in a FAT chain: the chain is ended before it.
    uint32_t previous = 0;
    bool ok = true;
    for (size_t r = 0; r < chain->runs.getSize() && ok; ++r) {
        const BlockList::T_BlockList& run = chain->runs[r];
        // A run must hold at least one cluster, start at 2 or above and start below the
        // end-of-chain value. On a bad run the loop stops, and the line after the loop ends the
        // clusters already linked.
        if (run.count <= 0 || run.first < 2 || run.first >= getEndOfChainValue()) {
            errorCode = kFatInvalidChain;
            ok = false;
            break;
        }
        for (int32_t i = 0; i < run.count && ok; ++i) {
            uint32_t cluster = (uint32_t)(run.first + i);
            if (previous != 0)
                ok = setFatEntry(previous, cluster);
            previous = cluster;
        }
    }
    // For example, runs {10, 3} and {20, 2} give 10→11, 11→12, 12→20, 20→21 and 21→end of chain.
    // An empty list writes nothing and answers true.
    if (previous != 0 && !setFatEntry(previous, getEndOfChainValue()))
        ok = false;
    return ok;
}

bool FAT_Driver::writeFileChain(uint64_t directoryId, uint32_t slot, uint64_t size,
                                BlockList* chain)
{
    // Slot 0 cannot hold a file's entry: createNamedEntry answers 0 only on failure.
    if (slot == 0) {
        errorCode = EINVAL;
        markModified();
        return false;
    }
    Repertoire_Driver* opened = openDirectoryById(directoryId);
    if (opened == nullptr) {
        markModified();
        return false;
    }
    FAT_Repertoire* directory = static_cast<FAT_Repertoire*>(opened);
    FatOperationScope scope(this);
    bool ok = true;
    uint32_t firstCluster = 0;
    // An empty list leaves the entry's first cluster at 0.
    if (chain->runs.getSize() != 0) {
        const BlockList::T_BlockList& run = chain->runs[0];
        // A bad first run sets the error; the entry update and the linking still run, and the
        // result is false.
        if (run.count <= 0 || run.first >= getEndOfChainValue()) {
            errorCode = kFatInvalidChain;
            ok = false;
        } else {
            firstCluster = (uint32_t)run.first;
        }
    }
    if (!directory->updateEntry(slot, firstCluster, size))
        ok = false;
    if (!linkChain(chain))
        ok = false;
    // The first error is saved; a close that fails reports its own code, and a close that succeeds
    // gives the saved code back.
    int code = errorCode;
    if (!closeDriverDirectory(&opened))
        ok = false;
    else if (!ok)
        errorCode = code;
    // Set whatever the outcome, so the next flush writes the FAT window back.
    fatChanged = true;
    if (!ok)
        markModified();
    return ok;
}

bool FAT_Driver::clearChain(BlockList* chain)
{
    // The map is built before any entry is zeroed; as the header says, the clusters stay taken in
    // it.
    if (!ensureUsedMap()) {
        markModified();
        return false;
    }
    bool ok = true;
    for (size_t r = 0; r < chain->runs.getSize() && ok; ++r) {
        const BlockList::T_BlockList& run = chain->runs[r];
        if (run.count <= 0) {
            errorCode = kFatInvalidChain;
            ok = false;
            break;
        }
        // Each cluster of each run gets entry 0; the first failing write stops the whole loop.
        for (int32_t i = 0; i < run.count && ok; ++i)
            ok = setFatEntry((uint32_t)(run.first + i), 0);
    }
    fatChanged = true;
    if (!ok)
        markModified();
    return ok;
}

Repertoire_Driver* FAT_Driver::openDirectoryById(uint64_t identifier)
{
    clearError();
    // The FAT32 root is known by 0 and by its cluster number.
    if (identifier != 0 && identifier == getRootCluster())
        identifier = 0;
    // A directory already open is shared rather than opened twice.
    Repertoire_Driver* shared = findOpenDirectory(identifier, true);
    if (shared != nullptr)
        return shared;
    Repertoire_Driver* directory = nullptr;
    if (identifier == 0) {
        directory = openRootDirectory();
    } else if (identifier > 0xFFFFFFFF) {
        errorCode = kFatInvalidCluster;
    } else {
        BlockList* chain = readChain((uint32_t)identifier);
        if (chain != nullptr) {
            bool failed = false;
            directory = new FAT_RepertoireBloc(this, identifier, chain, &failed);
            if (failed) {
                delete directory;
                directory = nullptr;
            }
        }
    }
    if (directory != nullptr)
        addOpenDirectory(identifier, directory);
    return directory;
}

Fichier_Driver* FAT_Driver::openFileById(uint64_t identifier, uint64_t size, unsigned mode,
                                         uint64_t key, IO_DirEntry::T_FileType type)
{
    clearError();
    // key must not belong to a file that is already open.
    if (findOpenFile(key) != nullptr) {
        errorCode = kIoAlreadyOpen;
        return nullptr;
    }
    if (type == IO_DirEntry::kFileDirectory) {
        errorCode = EINVAL;
        return nullptr;
    }
    if (type != IO_DirEntry::kFileRegular) {
        errorCode = kIoTypeNotSupported;
        return nullptr;
    }
    BlockList* chain = nullptr;
    if (size == 0) {
        // An empty file has no chain to read, so its identifier is not looked at.
        chain = new BlockList(this, BlockList::kNoLimit);
    } else {
        if (identifier > 0xFFFFFFFF) {
            errorCode = kFatInvalidCluster;
            return nullptr;
        }
        chain = readChain((uint32_t)identifier);
        if (chain == nullptr)
            return nullptr;
        // The chain must hold exactly the clusters that size needs, rounded up; for example, 5000
        // bytes with 4096-byte clusters need 2, and a chain of 1 or 3 clusters is refused.
        uint64_t needed = (size + layout.clusterSize - 1) / layout.clusterSize;
        if (chain->totalBlocks != needed) {
            delete chain;
            errorCode = kFatInvalidChain;
            return nullptr;
        }
    }
    FAT_File* file = new FAT_File(this, mode, size, chain, key);
    addOpenFile(key, file);
    return file;
}

char* FAT_Driver::getVolumeName(const char* /*path*/)
{
    Repertoire_Driver* root = openDirectoryById(0);
    if (root != nullptr) {
        // The root directory's label entry comes first; the copy is made before the directory is
        // closed.
        const char* label = static_cast<FAT_Repertoire*>(root)->volumeLabel;
        char* copy = label != nullptr ? duplicateString(label) : nullptr;
        closeDriverDirectory(&root);
        if (copy != nullptr)
            return copy;
    }
    // Clears any error from the root attempt, since the boot sector can still answer.
    clearError();
    const unsigned char* field = bootSector + (fatBits == kFat32 ? kFat32Label : kFatLabel);
    // An empty first byte or the placeholder "NO NAME" padded with spaces means the volume has no
    // label.
    if (field[0] == 0 || memcmp(field, "NO NAME    ", 11) == 0)
        return nullptr;
    char text[12];
    // The 11 bytes are copied with their padding spaces; the caller owns the copy.
    memcpy(text, field, 11);
    text[11] = '\0';
    return duplicateString(text);
}

bool FAT_Driver::flush()
{
    // The common flush comes first, then the FAT window, then the width's own metadata.
    bool ok = Driver::flush();
    int code = table.writeBack();
    if (code != 0) {
        if (code == kFatBadSectorAllFats)
            markModified();
        if (ok)
            errorCode = code;   // the first failure is the one reported
        ok = false;
    }
    // fatChanged is read and cleared before flushMetadata, whatever the outcome so far.
    bool changed = fatChanged;
    fatChanged = false;
    ok = flushMetadata(ok, changed);
    // Last, so that the clean mark follows every other write.
    return endModification(ok);
}

bool FAT_Driver::flushMetadata(bool ok, bool /*fatHadChanged*/)
{
    // The common part has nothing more to write and answers the result it was given.
    return ok;
}
