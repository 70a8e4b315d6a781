// FatTable.h -- the FAT as the driver reads and writes it: a window of 15
// sectors compared across every active copy, and the 12, 16 and 28-bit
// entries in it.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_TABLE_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_TABLE_H

#include <cstdint>

#include "foundation/AlignedBuffer.h"
#include "filesystems/fat/FatBootSector.h"

class Support_Bloc;

// Operations answer 0 or an error code (FatCodes.h, errno values).
//
// The window holds 15 FAT sectors, which keeps FAT12's three-byte entry
// pairs whole. Every active FAT is read for each window and must agree
// byte for byte: the driver never picks one copy over another. A sector
// unreadable in one copy is taken from another; only a sector that no copy
// gives is an error. Writes go to every active copy at the same place.
class FatTable
{
public:
    static const uint32_t kWindowSectors = 15;

    FatTable();
    FatTable(const FatTable&) = delete;
    FatTable& operator=(const FatTable&) = delete;

    // support must outlive the table (the driver holds it).
    void init(Support_Bloc* support, const T_FatLayout& layout, FatWidth width, bool readOnly);

    // Brings the window holding entry n in, writing the old one back
    // first. n at or above count + 2 gives 0x30002. Entries 0 and 1 load
    // too, for the clean bit.
    int load(uint32_t n);
    // Entry n of [2, count + 1]; 0xFFFFFFFF with *code set on failure.
    uint32_t get(uint32_t n, int* code);
    // Refuses 1 and any value at or above count + 2 that is neither an
    // end-of-chain value nor the bad-cluster value (0x30002). FAT32 keeps
    // the entry's top 4 bits.
    int set(uint32_t n, uint32_t value);
    // Writes a dirty window to every active FAT; 0x30006 when a sector
    // reached none of them (the caller keeps the volume dirty then),
    // 0x20009 on a read-only table.
    int writeBack();
    void invalidate();
    bool isDirty() const { return windowDirty; }

    // Entry 1's clean-shutdown bit of FAT16 and FAT32 (set = clean).
    // readCleanBit answers it in *clean.
    int readCleanBit(bool* clean);
    // Changes the bit in the window and writes the window's first sector
    // straight to every active FAT; the window stays as clean or dirty as
    // it was.
    int writeCleanBit(bool clean);

    FatWidth getWidth() const { return width; }
    uint64_t getClusterCount() const { return layout.clusterCount; }
    const T_FatLayout& getLayout() const { return layout; }
    uint32_t getEndOfChain() const { return fatEndOfChainValue(width); }
    uint32_t getBadCluster() const { return fatBadClusterValue(width); }
    bool isEndOfChain(uint32_t value) const { return fatIsEndOfChain(width, value); }

    // The window's place: entries held (1 and 0 when empty) and sectors.
    uint32_t windowFirstEntry;
    uint32_t windowLastEntry;
    uint32_t windowFirstSector;   // absolute, in the first active FAT
    uint32_t windowSectorCount;

private:
    uint32_t cleanBitMask() const;
    // Reads the window's sectors of one FAT into scratch, whole or one by
    // one; got[i] tells which arrived.
    void readCopy(uint64_t first, bool* got);
    bool writeSectors(uint64_t first, uint32_t count, const unsigned char* data);
    unsigned char* entryBytes(uint32_t n);

    Support_Bloc* support;
    T_FatLayout layout;
    FatWidth width;
    bool readOnly;
    bool windowDirty;
    AlignedBuffer window;
    AlignedBuffer scratch;
};

#endif
