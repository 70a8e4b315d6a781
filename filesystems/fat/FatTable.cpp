// FatTable.cpp -- the FAT window and its entries.
#include "filesystems/fat/FatTable.h"

#include <cstring>

#include "filesystems/fat/FatCodes.h"
#include "imaging/streams/LittleEndian.h"
#include "imaging/supports/Support_Bloc.h"
#include "host/TransferLimits.h"

// Starts read-only, with no support and an empty window; init must run before any other call.
FatTable::FatTable()
    : windowFirstEntry(1), windowLastEntry(0), windowFirstSector(0), windowSectorCount(0),
      support(nullptr), layout(), width(kFat12), readOnly(true), windowDirty(false)
{
}

void FatTable::init(Support_Bloc* support_, const T_FatLayout& layout_, FatWidth width_,
                    bool readOnly_)
{
    support = support_;
    layout = layout_;
    width = width_;
    readOnly = readOnly_;
    // Both buffers hold kWindowSectors sectors. window is the copy that get and set work on;
    // scratch receives each FAT copy as it is read, for comparison.
    size_t bytes = (size_t)kWindowSectors * layout.bytesPerSector;
    window.allocate(bytes, ioBufferAlignment());
    scratch.allocate(bytes, ioBufferAlignment());
    invalidate();
}

void FatTable::invalidate()
{
    // With the first entry above the last, every range test in load fails, so the next access
    // reads from disk. windowDirty is cleared, so changes not yet written back are lost.
    windowFirstEntry = 1;
    windowLastEntry = 0;
    windowSectorCount = 0;
    windowDirty = false;
}

void FatTable::readCopy(uint64_t first, bool* got)
{
    unsigned char* data = (unsigned char*)scratch.data();
    // The whole window is tried in one read. If that fails, each sector is read alone, so one bad
    // sector does not lose the others.
    if (support->readSectorsChecked(first, windowSectorCount, data, nullptr)) {
        for (uint32_t i = 0; i < windowSectorCount; ++i)
            got[i] = true;
        return;
    }
    for (uint32_t i = 0; i < windowSectorCount; ++i)
        got[i] = support->readSectorsChecked(first + i, 1, data + (size_t)i * layout.bytesPerSector,
                                             nullptr);
}

int FatTable::load(uint32_t n)
{
    // Entry 1 passes this test, since readCleanBit needs it; get and set refuse it themselves.
    if ((uint64_t)n >= layout.clusterCount + 2)
        return kFatInvalidCluster;
    if (n >= windowFirstEntry && n <= windowLastEntry)
        return 0;
    int code = writeBack();
    if (code != 0)
        return code;

    uint32_t bps = layout.bytesPerSector;
    // perWindow is the number of entries in one window. Example with FAT12 and 512-byte sectors:
    // 512*120/12 = 5120, so entry 6000 falls in window 1, which starts at entry 5120.
    uint32_t perWindow = bps * 120 / width;
    uint32_t index = n / perWindow;
    uint32_t fatSector = index * kWindowSectors;
    uint32_t sectors = kWindowSectors;
    // The last window of the FAT may hold fewer sectors.
    if (fatSector + sectors > layout.sectorsPerFat)
        sectors = layout.sectorsPerFat - fatSector;
    invalidate();
    windowSectorCount = sectors;
    // Counted from the reserved area into the active FAT; each further copy lies sectorsPerFat
    // sectors beyond the one before.
    windowFirstSector =
        layout.reservedSectors + fatSector + layout.activeFatIndex * layout.sectorsPerFat;

    bool filled[kWindowSectors] = {};
    unsigned char* held = (unsigned char*)window.data();
    const unsigned char* read = (const unsigned char*)scratch.data();
    // Every active copy is read. A sector is taken from the first copy that reads it, and a later
    // readable copy that differs fails the load with kFatUnequalFats. A sector unreadable in every
    // copy fails it with kFatBadSectorAllFats.
    for (uint32_t copy = 0; copy < layout.activeFatCount; ++copy) {
        bool got[kWindowSectors] = {};
        readCopy((uint64_t)windowFirstSector + (uint64_t)copy * layout.sectorsPerFat, got);
        for (uint32_t i = 0; i < sectors; ++i) {
            if (!got[i])
                continue;
            size_t at = (size_t)i * bps;
            if (!filled[i]) {
                memcpy(held + at, read + at, bps);
                filled[i] = true;
            } else if (memcmp(held + at, read + at, bps) != 0) {
                invalidate();
                return kFatUnequalFats;
            }
        }
    }
    for (uint32_t i = 0; i < sectors; ++i) {
        if (!filled[i]) {
            invalidate();
            return kFatBadSectorAllFats;
        }
    }
    // The bounds come from the sectors actually held, so a short last window also covers fewer
    // entries.
    windowFirstEntry = index * perWindow;
    windowLastEntry = windowFirstEntry + bps * 8 * sectors / width - 1;
    return 0;
}

bool FatTable::writeSectors(uint64_t first, uint32_t count, const unsigned char* data)
{
    return support->writeSectorsAndNotify(first, count, data, nullptr);
}

int FatTable::writeBack()
{
    // Nothing has changed since the load, so nothing is written, even on a read-only table.
    if (!windowDirty)
        return 0;
    if (readOnly)
        return kFatReadOnlyDriver;
    uint32_t bps = layout.bytesPerSector;
    const unsigned char* data = (const unsigned char*)window.data();
    bool reached[kWindowSectors] = {};
    // Each copy gets the whole window in one write, falling back to one sector at a time. A sector
    // counts as written if any copy took it.
    for (uint32_t copy = 0; copy < layout.activeFatCount; ++copy) {
        uint64_t first = (uint64_t)windowFirstSector + (uint64_t)copy * layout.sectorsPerFat;
        if (writeSectors(first, windowSectorCount, data)) {
            for (uint32_t i = 0; i < windowSectorCount; ++i)
                reached[i] = true;
            continue;
        }
        for (uint32_t i = 0; i < windowSectorCount; ++i)
            if (writeSectors(first + i, 1, data + (size_t)i * bps))
                reached[i] = true;
    }
    // Cleared even when a sector failed in every copy, so the error is reported once and the write
    // is not tried again.
    windowDirty = false;
    for (uint32_t i = 0; i < windowSectorCount; ++i)
        if (!reached[i])
            return kFatBadSectorAllFats;
    return 0;
}

unsigned char* FatTable::entryBytes(uint32_t n)
{
    // FAT12 entries take 1.5 bytes: entry 5 of a window starting at entry 0 begins at byte 60/8 =
    // 7.
    size_t offset = (size_t)(n - windowFirstEntry) * width / 8;
    return (unsigned char*)window.data() + offset;
}

uint32_t FatTable::get(uint32_t n, int* code)
{
    // Entries 0 and 1 hold no cluster and are refused. Errors answer 0xFFFFFFFF, with the code in
    // *code.
    if (n < 2 || (uint64_t)n >= layout.clusterCount + 2) {
        *code = kFatInvalidCluster;
        return 0xFFFFFFFF;
    }
    *code = load(n);
    if (*code != 0)
        return 0xFFFFFFFF;
    const unsigned char* p = entryBytes(n);
    switch (width) {
    case kFat12: {
        uint16_t pair = readLe16(p);
        // Odd entries take the high 12 bits of the byte pair, even entries the low 12.
        return (n & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    case kFat16:
        return readLe16(p);
    default:
        // The top four bits of a FAT32 entry are not part of its value.
        return readLe32(p) & 0x0FFFFFFF;
    }
}

int FatTable::set(uint32_t n, uint32_t value)
{
    if (n < 2 || (uint64_t)n >= layout.clusterCount + 2)
        return kFatInvalidCluster;
    // Accepted values are 0, a cluster number inside the volume, an end-of-chain mark or the
    // bad-cluster mark; 1 is always refused.
    if (value == 1 ||
        ((uint64_t)value >= layout.clusterCount + 2 && !isEndOfChain(value) &&
         value != getBadCluster()))
        return kFatInvalidCluster;
    int code = load(n);
    if (code != 0)
        return code;
    unsigned char* p = entryBytes(n);
    switch (width) {
    case kFat12: {
        uint16_t pair = readLe16(p);
        // The 4 bits of the neighbouring entry that share these bytes are kept.
        if ((n & 1) != 0)
            pair = (uint16_t)((pair & 0x000F) | (value & 0xFFF) << 4);
        else
            pair = (uint16_t)((pair & 0xF000) | (value & 0xFFF));
        writeLe16(p, pair);
        break;
    }
    case kFat16:
        writeLe16(p, (uint16_t)value);
        break;
    default:
        // The top four bits already held are kept.
        writeLe32(p, (readLe32(p) & 0xF0000000) | (value & 0x0FFFFFFF));
        break;
    }
    // Only the window changes here. The disk is written when another window is loaded or writeBack
    // is called.
    windowDirty = true;
    return 0;
}

uint32_t FatTable::cleanBitMask() const
{
    // Only FAT16 and FAT32 use this bit: 0x8000 of entry 1 for FAT16 and 0x08000000 for FAT32.
    return width == kFat16 ? 0x8000 : 0x08000000;
}

int FatTable::readCleanBit(bool* clean)
{
    *clean = true;
    // If entry 1 cannot be loaded, *clean stays true as set above.
    int code = load(1);
    if (code != 0)
        return code;
    const unsigned char* p = entryBytes(1);
    uint32_t value = width == kFat16 ? readLe16(p) : readLe32(p);
    *clean = (value & cleanBitMask()) != 0;
    return 0;
}

int FatTable::writeCleanBit(bool clean)
{
    if (readOnly)
        return kFatReadOnlyDriver;
    int code = load(1);
    if (code != 0)
        return code;
    unsigned char* p = entryBytes(1);
    if (width == kFat16) {
        uint16_t value = readLe16(p);
        writeLe16(p, (uint16_t)(clean ? value | cleanBitMask() : value & ~cleanBitMask()));
    } else {
        uint32_t value = readLe32(p);
        writeLe32(p, clean ? value | cleanBitMask() : value & ~cleanBitMask());
    }
    // Entry 1 lies in the window's first sector, so only that sector of each active copy is
    // written, at once. Any other pending change in that sector goes out with it, while
    // windowDirty stays as it was.
    const unsigned char* data = (const unsigned char*)window.data();
    bool failed = false;
    for (uint32_t copy = 0; copy < layout.activeFatCount; ++copy)
        if (!writeSectors((uint64_t)windowFirstSector + (uint64_t)copy * layout.sectorsPerFat, 1,
                          data))
            failed = true;
    // A failure on any one copy reports kFatSectorWriteFailed, even when the other copies were
    // written.
    return failed ? kFatSectorWriteFailed : 0;
}
