// NTFS_AttributNonResidentSize.cpp -- changing the clusters of a
// non-resident attribute: spreading runs over its pieces within their
// records' room, setting its size, appending runs.
#include "filesystems/ntfs/NTFS_AttributNonResident.h"

#include <cerrno>
#include <cstring>

#include "filesystems/ntfs/NTFS_DataRunList.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/DeleteArray.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// Gives the bytes left in the record for this piece's mapping pairs. The piece's current length
// counts as room, since its own bytes are what get rewritten. The record's used bytes and the
// header part before the runs are taken away. The result is 0, not a wrapped value, when the
// record is over-full. Example: allocated 1024, length 80, used 1000, mapping-pairs offset 64
// gives 1104 - 1064 = 40 bytes.
uint64_t NTFS_AttributNonResident::runRoom()
{
    uint64_t allocated = record->getBytesAllocated();
    uint64_t used = record->usedSize(false);
    uint64_t have = allocated + getLength();
    uint64_t take = used + getMappingPairsOffset();
    return have > take ? have - take : 0;
}

NTFS_AttributNonResident* NTFS_AttributNonResident::lastPiece()
{
    // Starts from head(), the first piece of the chain, so any piece can be asked for the last
    // one.
    NTFS_AttributNonResident* last = head();
    while (last->nextPiece != nullptr)
        last = last->nextPiece;
    return last;
}

void NTFS_AttributNonResident::renumberPieces()
{
    // Called after any change to the runs so that each header's length again matches what its runs
    // encode.
    NTFS_AttributNonResident* first = head();
    first->setLowestVcn(0);
    for (NTFS_AttributNonResident* piece = first; piece != nullptr; piece = piece->nextPiece)
        piece->resizeHeader(piece->serializedLength());
}

// Each piece takes the leading runs that fit in its record; no piece and
// no record is ever added, so an attribute grows only as far as the
// records that hold it have room.
bool NTFS_AttributNonResident::replaceRuns(NTFS_DataRunList& all)
{
    // Copies of every piece's runs, taken before anything changes, so a failure can put the
    // attribute back as it was.
    DeleteArray<NTFS_DataRunList> saved;
    NTFS_AttributNonResident* first = head();
    for (NTFS_AttributNonResident* piece = first; piece != nullptr; piece = piece->nextPiece)
        saved.add(new NTFS_DataRunList(*piece->runs));
    // takeWithinBudget removes leading runs from rest. Whatever is still in rest after the loop is
    // what no record had room for.
    NTFS_DataRunList rest(all);
    for (NTFS_AttributNonResident* piece = first; piece != nullptr; piece = piece->nextPiece) {
        // The budget is measured before the old runs are deleted. It includes the piece's current
        // length, so the runs being dropped count as room.
        NTFS_DataRunList* taken = rest.takeWithinBudget(piece->runRoom());
        delete piece->runs;
        piece->runs = taken;
        piece->resizeHeader(piece->serializedLength());
    }
    // Leftover runs mean the records cannot hold the list. The saved runs go back piece by piece,
    // in the same chain order in which they were copied, and the call fails with
    // kNtfsAttributeTooBig.
    if (rest.getSize() != 0) {
        size_t i = 0;
        for (NTFS_AttributNonResident* piece = first; piece != nullptr; piece = piece->nextPiece) {
            *piece->runs = *saved[i++];
            piece->resizeHeader(piece->serializedLength());
        }
        renumberPieces();
        driver()->setError(kNtfsAttributeTooBig);
        return false;
    }
    renumberPieces();
    return true;
}

// Frees the last clusters of the attribute, piece after piece backwards.
void NTFS_AttributNonResident::freeFromEnd(int64_t clusters)
{
    // freeTail returns how many clusters are still to be freed once this piece's runs are used up.
    // The loop then moves to the piece before it, and stops at the head or when nothing is left.
    for (NTFS_AttributNonResident* p = lastPiece(); p != nullptr && clusters > 0;) {
        clusters = p->runs->freeTail(clusters, driver());
        p->resizeHeader(p->serializedLength());
        NTFS_AttributNonResident* previous = nullptr;
        // The previous piece is found by walking from the head, because only nextPiece links are
        // followed here.
        for (NTFS_AttributNonResident* q = head(); q != p; q = q->nextPiece)
            previous = q;
        p = previous;
    }
}

// Sums the clusters that really hold data over every piece, so setSize can tell how much the
// stored size changed.
static uint64_t allocatedClustersOf(NTFS_AttributNonResident* first)
{
    uint64_t clusters = 0;
    for (NTFS_AttributNonResident* piece = first; piece != nullptr; piece = piece->getNextPiece())
        clusters += piece->pieceRuns()->allocatedClusterCount();
    return clusters;
}

// Always works on the head piece, and returns the size reached, which can be less than asked. The
// end is rounded up to whole units. Example: 4 clusters of 4096 bytes make a 16384-byte unit, so
// size 20000 gives end 32768. A unit of 0 clusters makes it return 0 with no change.
uint64_t NTFS_AttributNonResident::setSize(uint64_t size, bool sparse)
{
    NTFS_AttributNonResident* first = head();
    if (first != this)
        return first->setSize(size, sparse);
    NTFS_Driver* ntfs = driver();
    uint64_t clustersPerUnit = unitClusters();
    if (clustersPerUnit == 0)
        return 0;
    uint64_t clusterSize = ntfs->getClusterSize();
    uint64_t unitBytes = clustersPerUnit * clusterSize;
    uint64_t end = (size + unitBytes - 1) / unitBytes * unitBytes;
    uint64_t allocated = getAllocatedSize();
    uint64_t oldStored = allocatedClustersOf(this) * clusterSize;

    if (end > allocated) {
        // Example: end 32768, allocated 16384 and 4096-byte clusters give 4 missing clusters.
        int64_t missing = int64_t((end - allocated) / clusterSize);
        // From the piece that holds the end of the allocation on.
        NTFS_AttributNonResident* piece = this;
        // Growth continues from the last piece that holds any runs; with none, from the head.
        for (NTFS_AttributNonResident* p = this; p != nullptr; p = p->nextPiece)
            if (p->runs->getSize() != 0)
                piece = p;
        // allocate returns the clusters still missing and sets outOfRoom when the piece's record
        // is full. Only then does allocation move on to the next piece; any other stop ends the
        // loop.
        while (missing > 0 && piece != nullptr) {
            uint64_t budget = piece->runRoom();
            bool outOfRoom = false;
            missing = piece->runs->allocate(missing, sparse, budget, ntfs, &outOfRoom);
            piece->resizeHeader(piece->serializedLength());
            if (!outOfRoom)
                break;
            piece = piece->nextPiece;
        }
        if (missing > 0) {
            // Whole units only: a partial unit at the end goes back.
            uint64_t reached = end - uint64_t(missing) * clusterSize;
            uint64_t whole = reached / unitBytes * unitBytes;
            if (whole < allocated)
                whole = allocated;
            freeFromEnd(int64_t((reached - whole) / clusterSize));
            end = whole;
            if (size > end)
                size = end;
        }
    } else if (end < allocated) {
        freeFromEnd(int64_t((allocated - end) / clusterSize));
    }
    // The allocated size at header offset 40 is rebuilt from the clusters of every run, counted
    // after sparse runs are normalised.
    uint64_t clusters = 0;
    for (NTFS_AttributNonResident* p = this; p != nullptr; p = p->nextPiece) {
        p->runs->normaliseSparse(ntfs);
        clusters += p->runs->clusterCount();
    }
    renumberPieces();
    writeLe64(bytes + 40, clusters * clusterSize);
    setSizes(size, size);
    // The compressed size moves by the change in allocated clusters. The unsigned difference cast
    // to int64_t gives a negative delta when clusters were freed.
    uint64_t stored = allocatedClustersOf(this) * clusterSize;
    if (isCompressedOrSparse() && hasCompressedSizeField())
        addCompressedSize(int64_t(stored - oldStored));
    return size;
}

// Works on the head piece and returns the clusters that could not be appended, 0 when all fit.
int64_t NTFS_AttributNonResident::appendRun(const NTFS_DataRun& run)
{
    NTFS_AttributNonResident* first = head();
    if (first != this)
        return first->appendRun(run);
    NTFS_AttributNonResident* piece = this;
    for (NTFS_AttributNonResident* p = this; p != nullptr; p = p->nextPiece)
        if (p->runs->getSize() != 0)
            piece = p;
    int64_t left = run.clusterCount;
    int64_t lcn = run.lcn;
    for (; piece != nullptr && left > 0; piece = piece->nextPiece) {
        uint64_t room = piece->runRoom();
        size_t size = piece->runs->encodedSize();
        // The budget here is the room left over after the runs the piece already encodes.
        uint64_t budget = room > size ? room - size : 0;
        int64_t taken = piece->runs->appendRun(lcn, left, run.kind, budget);
        piece->resizeHeader(piece->serializedLength());
        left -= taken;
        // Only an allocated run advances its LCN, so the part placed in the next piece continues
        // on the cluster after the part already taken; other kinds keep their lcn.
        if (run.kind == kRunAllocated)
            lcn += taken;
    }
    int64_t appended = run.clusterCount - left;
    renumberPieces();
    uint64_t clusterSize = driver()->getClusterSize();
    // The allocated size grows for every kind of run, while the compressed size grows only for
    // clusters that really hold data.
    writeLe64(bytes + 40, readLe64(bytes + 40) + uint64_t(appended) * clusterSize);
    if (run.kind == kRunAllocated && isCompressedOrSparse() && hasCompressedSizeField())
        addCompressedSize(appended * int64_t(clusterSize));
    return left;
}
