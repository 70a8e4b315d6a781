// NTFS_AttributNonResident.h -- an attribute whose content lies in
// clusters, described by a run list; a large one is stored in pieces held
// by several records, chained from the first piece (lowest VCN 0).
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUT_NON_RESIDENT_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_ATTRIBUT_NON_RESIDENT_H

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_DataRun.h"

class NTFS_DataRunList;

// Size and content questions asked of a later piece go to the first one.
class NTFS_AttributNonResident : public NTFS_Attribut
{
public:
    NTFS_AttributNonResident(const unsigned char* source, size_t length, NTFS_MFT* record,
                             bool* failed);
    ~NTFS_AttributNonResident() override;

    size_t serializedLength() override;
    void serialize(unsigned char* out) override;
    uint64_t getDataSize() override;
    uint64_t getInitializedSize() override;
    uint64_t getStoredSize() override;
    uint64_t getAllocatedSize() override;
    void setSizes(uint64_t dataSize, uint64_t initializedSize) override;
    NTFS_DataRunList* getRuns() override;
    uint64_t getLowestVcn() override;
    uint64_t getClusterSpan() override;
    void setLowestVcn(uint64_t vcn) override;
    size_t read(uint64_t offset, size_t count, void* buffer) override;
    size_t write(uint64_t offset, size_t count, const void* bytes) override;
    size_t writeInPlace(uint64_t offset, size_t count, const void* bytes) override;
    void clearCompression() override;

    // Links later as the piece after the last one of first's chain when it
    // continues it; false otherwise.
    bool appendPiece(NTFS_AttributNonResident* later, NTFS_AttributNonResident* first);
    bool addCompressedSize(int64_t delta);
    // Sets the size of the whole attribute (on its first piece) to size,
    // allocating or freeing clusters at the end within the room the
    // pieces' records have; sparse appends sparse runs instead. Answers
    // the size reached.
    uint64_t setSize(uint64_t size, bool sparse);
    // Appends a run after the allocation, piece after piece as room
    // allows; answers the clusters not appended.
    int64_t appendRun(const NTFS_DataRun& run);

    // This piece's own runs, absolute form.
    NTFS_DataRunList* pieceRuns() const { return runs; }
    NTFS_AttributNonResident* getFirstPiece() { return firstPiece; }
    NTFS_AttributNonResident* getNextPiece() { return nextPiece; }
    bool hasCompressedSizeField() const;
    uint16_t getMappingPairsOffset() const;

private:
    // The piece that answers for the whole attribute.
    NTFS_AttributNonResident* head();
    // Where cluster vcn lies: its LCN (meaningless for sparse runs), kind
    // and the clusters of its run from it on. False past the runs.
    bool mapVcn(uint64_t vcn, int64_t* lcn, int* kind, uint64_t* clustersLeft);
    // Clusters per unit: 2^u when compressed, else 1; 0 with 0x40035 for
    // a unit the driver cannot take.
    uint64_t unitClusters();
    // Reads unit number index whole into unit (unitBytes), decompressing
    // it when its runs say it is compressed; work is a second buffer of
    // the same size.
    bool readUnit(uint64_t index, uint64_t clustersPerUnit, unsigned char* unit,
                  unsigned char* work);
    size_t writeThroughRuns(uint64_t offset, size_t count, const unsigned char* source);
    // Gives clusters to the units a write of data over [offset, offset +
    // count) needs plain, or, with resize, over everything from offset on
    // (units from offset on are dropped). False with the code set.
    bool prepareUnits(uint64_t offset, size_t count, const unsigned char* data, bool resize);
    // Bytes this piece's runs may take in its record.
    uint64_t runRoom();
    // Spreads runs over the pieces in order; false (0x40023) when they do
    // not fit, the old runs then kept.
    bool replaceRuns(NTFS_DataRunList& all);
    // Renumbers the pieces from VCN 0 and sets every header's length.
    void renumberPieces();
    NTFS_AttributNonResident* lastPiece();
    void freeFromEnd(int64_t clusters);

    NTFS_DataRunList* runs;   // owned
    NTFS_AttributNonResident* firstPiece;   // null in the first piece
    NTFS_AttributNonResident* nextPiece;    // null in the last
};

#endif
