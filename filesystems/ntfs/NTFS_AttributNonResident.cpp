// NTFS_AttributNonResident.cpp -- attributes held in clusters: pieces,
// sizes, and reading plain, sparse and LZNT1-compressed content.
#include "filesystems/ntfs/NTFS_AttributNonResident.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/Lznt1.h"
#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/Allocation.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// The header fields read below reach up to byte 63 (the initialized size at 56).
static const size_t kNonResidentHeader = 64;
// The compressed-size field takes bytes 64 to 71, so it exists only when nothing else starts
// before byte 72.
static const size_t kCompressedSizeEnd = 72;
// Units come in 4096-byte steps (the LZNT1 chunk). Windows writes 16
// clusters of at most 4 KiB; a larger unit from a damaged header would
// make the two unit buffers huge, so units above 16 MiB are refused.
static const uint64_t kUnitStep = 4096;
// 16u << 20 is 16,777,216 bytes.
static const uint64_t kLargestUnit = 16u << 20;

NTFS_AttributNonResident::NTFS_AttributNonResident(const unsigned char* source, size_t length,
                                                   NTFS_MFT* holder, bool* failed)
    : NTFS_Attribut(source, length, holder), runs(new NTFS_DataRunList), firstPiece(nullptr),
      nextPiece(nullptr)
{
    *failed = true;
    // Each readLe64 in the header reaches up to byte 63, so a shorter attribute is refused before
    // any of them runs.
    if (length < kNonResidentHeader) {
        driver()->setError(kNtfsAttributeSize);
        return;
    }
    uint64_t lowest = readLe64(bytes + 16);
    uint64_t highest = readLe64(bytes + 24);
    uint64_t allocated = readLe64(bytes + 40);
    uint64_t clusterSize = driver()->getClusterSize();
    // The size fields are only checked on a first piece (lowest VCN 0). The allocation must cover
    // the data size and be whole clusters. A cluster size of 0 is refused before the modulo, which
    // would otherwise divide by zero.
    if (lowest == 0 && (allocated < readLe64(bytes + 48) || clusterSize == 0 ||
                        allocated % clusterSize != 0)) {
        driver()->setError(kNtfsDataSize);
        return;
    }
    size_t mappingOffset = getMappingPairsOffset();
    size_t nameBytes = 0;
    bool named = getName(&nameBytes) != nullptr;
    uint64_t nameOffset = readLe16(bytes + 10);
    // The runs must start after the header and inside the attribute, and a name must lie between
    // the header and the runs. nameOffset is 64-bit, so adding nameBytes cannot wrap.
    if (mappingOffset < kNonResidentHeader || mappingOffset > length ||
        (named && (nameOffset < kNonResidentHeader || nameOffset + nameBytes > mappingOffset))) {
        driver()->setError(kNtfsAttributeDefinition);
        return;
    }
    int error = 0;
    // A failed decode empties the list and passes decode's own code to the driver.
    if (!runs->decode(bytes + mappingOffset, length - mappingOffset, &error)) {
        runs->removeAll();
        driver()->setError(error);
        return;
    }
    // An empty piece has highest VCN lowest - 1 (all ones for an empty
    // first piece); the span is computed without overflow.
    uint64_t span = highest - lowest + 1;
    // Example: lowest 10 and highest 8 gives highest + 1 = 9, which is below 10, so it is refused.
    // Lowest 10 and highest 9 gives span 0, which is accepted only with no runs.
    if (runs->clusterCount() != span || (highest + 1 < lowest && highest + 1 != 0)) {
        driver()->setError(kNtfsDataSize);
        return;
    }
    *failed = false;
}

NTFS_AttributNonResident::~NTFS_AttributNonResident()
{
    delete runs;
}

uint16_t NTFS_AttributNonResident::getMappingPairsOffset() const
{
    return readLe16(bytes + 32);
}

// Example: a mapping offset of 72 with a name at offset 64 gives false, because the name takes the
// bytes the field would need.
bool NTFS_AttributNonResident::hasCompressedSizeField() const
{
    size_t nameBytes = 0;
    bool named = getName(&nameBytes) != nullptr;
    return getMappingPairsOffset() >= kCompressedSizeEnd &&
           (!named || readLe16(bytes + 10) >= kCompressedSizeEnd);
}

NTFS_AttributNonResident* NTFS_AttributNonResident::head()
{
    return firstPiece != nullptr ? firstPiece : this;
}

size_t NTFS_AttributNonResident::serializedLength()
{
    // The length comes from the runs as they stand now, re-encoded, not from the stored length
    // field.
    return getMappingPairsOffset() + runs->encodedSize();
}

void NTFS_AttributNonResident::serialize(unsigned char* out)
{
    size_t mappingOffset = getMappingPairsOffset();
    // Everything up to the mapping offset (header, name, compressed size) is copied as it stands.
    // The runs are re-encoded after it, and the gap up to getLength is zeroed.
    memcpy(out, bytes, mappingOffset);
    runs->encode(out + mappingOffset);
    size_t end = mappingOffset + runs->encodedSize();
    if (end < getLength())
        memset(out + end, 0, getLength() - end);
}

uint64_t NTFS_AttributNonResident::getDataSize()
{
    if (firstPiece != nullptr)
        return firstPiece->getDataSize();
    return readLe64(bytes + 48);
}

uint64_t NTFS_AttributNonResident::getInitializedSize()
{
    if (firstPiece != nullptr)
        return firstPiece->getInitializedSize();
    // A piece with a lowest VCN above 0 and no chain answers with its own clusters in bytes, e.g.
    // 8 clusters of 4096 give 32768. Its own size fields are not read.
    if (getLowestVcn() != 0)
        return getClusterSpan() * driver()->getClusterSize();
    return readLe64(bytes + 56);
}

uint64_t NTFS_AttributNonResident::getStoredSize()
{
    if (firstPiece != nullptr)
        return firstPiece->getStoredSize();
    if (getLowestVcn() != 0)
        return getClusterSpan() * driver()->getClusterSize();
    // A compressed or sparse attribute reports the compressed-size field when the header holds
    // one; otherwise it reports the allocated size.
    if (isCompressedOrSparse() && hasCompressedSizeField())
        return readLe64(bytes + 64);
    return readLe64(bytes + 40);
}

uint64_t NTFS_AttributNonResident::getAllocatedSize()
{
    if (firstPiece != nullptr)
        return firstPiece->getAllocatedSize();
    if (getLowestVcn() != 0)
        return getClusterSpan() * driver()->getClusterSize();
    return readLe64(bytes + 40);
}

void NTFS_AttributNonResident::setSizes(uint64_t dataSize, uint64_t initializedSize)
{
    if (firstPiece != nullptr) {
        firstPiece->setSizes(dataSize, initializedSize);
        return;
    }
    // Only the first piece's header carries the sizes of the whole attribute.
    writeLe64(bytes + 48, dataSize);
    writeLe64(bytes + 56, initializedSize);
}

NTFS_DataRunList* NTFS_AttributNonResident::getRuns()
{
    if (firstPiece != nullptr)
        return firstPiece->getRuns();
    // Starts from a copy of the first piece's runs and appends each later piece's runs in chain
    // order. If an append fails, the copy is freed and null returned with EFBIG.
    NTFS_DataRunList* all = new NTFS_DataRunList(*runs);
    for (NTFS_AttributNonResident* piece = nextPiece; piece != nullptr; piece = piece->nextPiece) {
        if (!all->appendRuns(*piece->runs)) {
            delete all;
            driver()->setError(EFBIG);
            return nullptr;
        }
    }
    return all;
}

uint64_t NTFS_AttributNonResident::getLowestVcn()
{
    return readLe64(bytes + 16);
}

uint64_t NTFS_AttributNonResident::getClusterSpan()
{
    // For an empty first piece (lowest 0, highest all ones) this wraps around to 0.
    return readLe64(bytes + 24) - readLe64(bytes + 16) + 1;
}

void NTFS_AttributNonResident::setLowestVcn(uint64_t vcn)
{
    // Example: vcn 0 with pieces of 5 and 3 clusters gives 0..4 and 5..7. An empty piece gets a
    // highest VCN one below its lowest.
    for (NTFS_AttributNonResident* piece = this; piece != nullptr; piece = piece->nextPiece) {
        uint64_t span = piece->runs->clusterCount();
        writeLe64(piece->bytes + 16, vcn);
        writeLe64(piece->bytes + 24, vcn + span - 1);
        vcn += span;
    }
}

bool NTFS_AttributNonResident::appendPiece(NTFS_AttributNonResident* later,
                                           NTFS_AttributNonResident* first)
{
    NTFS_AttributNonResident* last = first;
    while (last->nextPiece != nullptr)
        last = last->nextPiece;
    // later must start exactly where the chain ends, e.g. after a last piece covering 0..15 it
    // must start at 16.
    if (later->getLowestVcn() != last->getLowestVcn() + last->getClusterSpan())
        return false;
    last->nextPiece = later;
    // Every later piece points at the first piece, not at its predecessor, so the forwarding calls
    // take a single step.
    later->firstPiece = first;
    return true;
}

bool NTFS_AttributNonResident::addCompressedSize(int64_t delta)
{
    if (firstPiece != nullptr)
        return firstPiece->addCompressedSize(delta);
    // A plain attribute has no compressed size to adjust. A negative delta is added as unsigned,
    // which wraps back to the same result as subtraction.
    if (!isCompressedOrSparse())
        return true;
    if (!hasCompressedSizeField()) {
        driver()->setError(kNtfsAttributeSize);
        return false;
    }
    writeLe64(bytes + 64, readLe64(bytes + 64) + uint64_t(delta));
    return true;
}

void NTFS_AttributNonResident::clearCompression()
{
    NTFS_AttributNonResident* first = head();
    if (first->isCompressedOrSparse() && first->hasCompressedSizeField()) {
        // The 8 bytes of the compressed size go; what follows moves down.
        size_t length = first->getLength();
        // The regions overlap, hence memmove. The header length, mapping offset and name offset
        // all drop by 8. The constructor's check that the mapping offset is within the length
        // keeps length - 72 from wrapping.
        memmove(first->bytes + 64, first->bytes + 72, length - 72);
        writeLe32(first->bytes + 4, uint32_t(length - 8));
        writeLe16(first->bytes + 32, uint16_t(first->getMappingPairsOffset() - 8));
        if (first->bytes[9] != 0)
            writeLe16(first->bytes + 10, uint16_t(readLe16(first->bytes + 10) - 8));
        else
            writeLe16(first->bytes + 10, 0);
    }
    for (NTFS_AttributNonResident* piece = first; piece != nullptr; piece = piece->nextPiece) {
        // bytes[34], which unitClusters reads as the unit exponent, and the byte after it are
        // cleared on every piece. The flags are cleared too.
        piece->bytes[34] = 0;
        piece->bytes[35] = 0;
        writeLe16(piece->bytes + 12,
               uint16_t(piece->getFlags() & ~(kAttrCompressed | kAttrSparse)));
    }
}

bool NTFS_AttributNonResident::mapVcn(uint64_t vcn, int64_t* lcn, int* kind,
                                      uint64_t* clustersLeft)
{
    // base counts the VCNs of the runs already passed, walking from the head piece whatever the
    // pieces' stored lowest VCNs say. Example: runs of 4 and 6 clusters with vcn 7 skip the first
    // run; then 7 - 4 = 3 < 6 gives inside 3, lcn + 3 and 3 clusters left.
    uint64_t base = 0;
    for (NTFS_AttributNonResident* piece = head(); piece != nullptr; piece = piece->nextPiece) {
        const NTFS_DataRunList& list = *piece->runs;
        for (size_t i = 0; i < list.getSize(); ++i) {
            uint64_t length = uint64_t(list[i].clusterCount);
            if (vcn - base < length) {
                uint64_t inside = vcn - base;
                *kind = list[i].kind;
                *lcn = list[i].lcn + int64_t(inside);
                *clustersLeft = length - inside;
                return true;
            }
            base += length;
        }
    }
    return false;
}

uint64_t NTFS_AttributNonResident::unitClusters()
{
    NTFS_AttributNonResident* first = head();
    // A plain attribute is read in units of one cluster.
    if ((first->getFlags() & kAttrCompressed) == 0)
        return 1;
    unsigned u = first->bytes[34];
    uint64_t clusterSize = driver()->getClusterSize();
    // u > 31 keeps the shift in range. Example: 4096-byte clusters with u 4 give 65536 bytes, a
    // multiple of 4096 and below 16 MiB, so 16 clusters. 512-byte clusters with u 2 give 2048
    // bytes and are refused.
    if (u > 31 || (clusterSize << u) % kUnitStep != 0 || (clusterSize << u) > kLargestUnit) {
        driver()->setError(kNtfsCompressionUnit);
        return 0;
    }
    return uint64_t(1) << u;
}

// A unit is classified by the order of its runs: all sparse reads as
// zeros; allocated clusters followed by sparse ones hold LZNT1 data;
// ending with allocated clusters, it is stored plain.
bool NTFS_AttributNonResident::readUnit(uint64_t index, uint64_t clustersPerUnit,
                                        unsigned char* unit, unsigned char* work)
{
    NTFS_Driver* ntfs = driver();
    uint64_t clusterSize = ntfs->getClusterSize();
    uint64_t unitBytes = clustersPerUnit * clusterSize;
    uint64_t firstVcn = index * clustersPerUnit;
    bool compressedAttribute = (head()->getFlags() & kAttrCompressed) != 0;
    // Clusters of a compressed attribute land in work first, since only the run kinds tell whether
    // they must be decompressed. A plain attribute reads straight into unit.
    unsigned char* target = compressedAttribute ? work : unit;
    uint64_t allocated = 0;
    bool endsSparse = false;
    for (uint64_t done = 0; done < clustersPerUnit;) {
        int64_t lcn = 0;
        int kind = 0;
        uint64_t left = 0;
        if (!mapVcn(firstVcn + done, &lcn, &kind, &left)) {
            ntfs->setError(compressedAttribute ? kNtfsCompressedContent : kNtfsRunClusters);
            return false;
        }
        // Each step takes as much of the current run as the unit still needs.
        uint64_t n = left < clustersPerUnit - done ? left : clustersPerUnit - done;
        unsigned char* at = target + done * clusterSize;
        if (kind == kRunAllocated) {
            if (!ntfs->readClusters(uint64_t(lcn), n, at))
                return false;
            allocated += n;
            endsSparse = false;
        } else {
            memset(at, 0, n * clusterSize);
            // endsSparse follows only the kind of the last run met, which is what the
            // classification needs.
            endsSparse = true;
        }
        done += n;
    }
    uint64_t initialized = head()->getInitializedSize();
    uint64_t unitStart = firstVcn * clusterSize;
    // Example: initialized size 70000 and 65536-byte units give unit 1 a unitStart of 65536 and a
    // valid count of 4464. Decompression must then produce exactly 4464 bytes.
    uint64_t valid = initialized > unitStart ? initialized - unitStart : 0;
    if (valid > unitBytes)
        valid = unitBytes;
    if (compressedAttribute) {
        if (allocated == 0) {
            memset(unit, 0, unitBytes);
        } else if (endsSparse) {
            int error = lznt1Decompress(allocated * clusterSize, work, valid, unit);
            if (error != 0) {
                ntfs->setError(error);
                return false;
            }
        } else {
            memcpy(unit, work, unitBytes);
        }
    }
    // Bytes past the initialized size read as zeros, whatever the clusters hold.
    memset(unit + valid, 0, unitBytes - valid);
    return true;
}

size_t NTFS_AttributNonResident::read(uint64_t offset, size_t count, void* buffer)
{
    if (firstPiece != nullptr)
        return firstPiece->read(offset, count, buffer);
    NTFS_Driver* ntfs = driver();
    if (isEncryptedData()) {
        ntfs->setError(kNtfsEncrypted);
        return 0;
    }
    uint64_t dataSize = getDataSize();
    // An offset exactly at the end gives 0 with no error; only an offset past it is an error.
    if (offset > dataSize) {
        ntfs->setError(kIoReadAfterEnd);
        return 0;
    }
    if (offset == dataSize || count == 0)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t toEnd = dataSize - offset;
    size_t reachable = count < toEnd ? count : size_t(toEnd);
    uint64_t initialized = getInitializedSize();
    if (initialized > dataSize)
        initialized = dataSize;
    // A read lying wholly beyond the initialized size gives zeros without touching a cluster.
    if (offset >= initialized) {
        memset(out, 0, reachable);
        return reachable;
    }
    // want is the part backed by initialized data; the rest, up to reachable, is zero-filled after
    // the loop.
    size_t want = reachable < initialized - offset ? reachable : size_t(initialized - offset);

    uint64_t clustersPerUnit = unitClusters();
    // unitClusters has already set the error.
    if (clustersPerUnit == 0)
        return 0;
    uint64_t clusterSize = ntfs->getClusterSize();
    uint64_t unitBytes = clustersPerUnit * clusterSize;
    bool compressed = (getFlags() & kAttrCompressed) != 0;
    unsigned char* unit = nullptr;
    unsigned char* work = nullptr;
    size_t done = 0;
    bool failed = false;
    while (done < want) {
        uint64_t position = offset + done;
        uint64_t vcn = position / clusterSize;
        size_t left = want - done;
        int64_t lcn = 0;
        int kind = 0;
        uint64_t runLeft = 0;
        bool mapped = mapVcn(vcn, &lcn, &kind, &runLeft);
        // A compressed read does not use this mapping; readUnit maps its own clusters and reports
        // gaps there.
        if (!mapped && !compressed) {
            ntfs->setError(kNtfsRunClusters);
            failed = true;
            break;
        }
        // Example: with 4096-byte clusters, offset 100 and count 10000, unit 0 gives 3996 bytes.
        // At 4096, one whole cluster goes direct. The last 1908 bytes go through a unit again.
        if (compressed || position % clusterSize != 0 || left < clusterSize) {
            // Through a whole unit: partial clusters and compressed data.
            if (unit == nullptr) {
                // Both buffers are allocated once per call, on first need, and reused for every
                // unit.
                unit = static_cast<unsigned char*>(allocMemory(size_t(unitBytes)));
                work = compressed ? static_cast<unsigned char*>(allocMemory(size_t(unitBytes)))
                                  : nullptr;
            }
            uint64_t index = position / unitBytes;
            if (!readUnit(index, clustersPerUnit, unit, work)) {
                failed = true;
                break;
            }
            uint64_t inside = position - index * unitBytes;
            size_t n = left < unitBytes - inside ? left : size_t(unitBytes - inside);
            memcpy(out + done, unit + inside, n);
            done += n;
            continue;
        }
        // Whole clusters straight into the caller's buffer.
        uint64_t clusters = left / clusterSize;
        // Capped at the run's end, so one readClusters covers only contiguous clusters.
        if (clusters > runLeft)
            clusters = runLeft;
        if (kind == kRunAllocated) {
            if (!ntfs->readClusters(uint64_t(lcn), clusters, out + done)) {
                failed = true;
                break;
            }
        } else {
            memset(out + done, 0, size_t(clusters * clusterSize));
        }
        done += size_t(clusters * clusterSize);
    }
    free(unit);
    free(work);
    // On failure the bytes copied so far are answered, with no zero tail.
    if (failed)
        return done;
    if (done == want && want < reachable) {
        memset(out + done, 0, reachable - want);
        done = reachable;
    }
    return done;
}
