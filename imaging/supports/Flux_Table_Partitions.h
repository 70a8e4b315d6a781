// Flux_Table_Partitions.h -- the partition-table stream: each sector of a
// disk's MBR (type 8) or GPT (type 11) table with its sector number.
#ifndef TARVELKIT_IMAGING_SUPPORTS_FLUX_TABLE_PARTITIONS_H
#define TARVELKIT_IMAGING_SUPPORTS_FLUX_TABLE_PARTITIONS_H

#include <cstddef>
#include <cstdint>

#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/Flux_Bloc.h"

// Data: one record per table sector, in list order: the sector number as 8
// little-endian bytes, then the sector. getSize and getPosition count the
// sectors only.
//
// A restored MBR table keeps the destination's boot code. A GPT table
// restored onto another disk moves its backup half by the difference of
// the disk sizes, with the headers' LBAs, CRCs and the protective MBR
// entry updated.
//
// A restore holds every record until the last has come: a table with a
// sector beyond the end of the saved disk, or moved beyond the end of the
// destination, stops the run before anything is written.
class Flux_Table_Partitions : public Flux_Bloc
{
public:
    // sectors: on save, the table's sector numbers in the order they are
    // saved; on restore, one entry per record of the backup (values not
    // used). savedDiskSectorCount: the sector count of the saved disk.
    Flux_Table_Partitions(Support_Bloc* support, bool gpt, bool reading, bool sameDescription,
                          const FluxCreators::T_SectorList& sectors,
                          uint64_t savedDiskSectorCount);
    // A copy holds none of the records this stream holds.
    Flux_Table_Partitions(const Flux_Table_Partitions& other);
    ~Flux_Table_Partitions() override;

    char* getDescription(int kind) override;
    const char* checkFileCreation(const char* path, int purpose) override;
    // Also writes the number of table sectors at header bytes 94-101.
    void fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) override;
    uint64_t read(void* buffer, size_t capacity) override;
    uint64_t write(const void* data, size_t length) override;
    uint64_t getMemoryNeeded() override;
    Flux_Bloc* clone() override;
    uint64_t getSectorCount() override;
    const StringArray& getSupportNames() override;

    static const size_t kSectorNumberBytes = 8;

private:
    uint64_t recordBytes() const { return sectorSizeBytes() + kSectorNumberBytes; }
    // Adapts a table sector before it is written: sector is its number in
    // and out, data one sector that may be changed.
    void fixUp(uint64_t* sector, unsigned char* data);
    void fixProtectiveMbr(unsigned char* data);
    // Recomputes the CRC of the GPT header in data, read from sector, when
    // its size allows it; reports and answers false when it does not.
    bool fixGptHeaderCrc(uint64_t sector, unsigned char* data);
    // Fixes up the held records, checks where each goes, then writes them
    // all; stops the run before the first write when one does not fit.
    void writeHeldRecords();

    uint64_t sizeDifference;       // support sectors - saved disk sectors, mod 2^64
    uint64_t savedDiskSectorCount;
    uint64_t oldLastUsable;        // of the saved primary GPT header; all ones until read
    uint64_t oldAlternate;
    FluxCreators::T_SectorList sectors;
    unsigned char* held;           // restore: the records come so far, owned
};

// The registry's creator; never null.
Flux_Bloc* createFluxTablePartitions(Support_Bloc* support, bool gpt, bool reading,
                                     bool sameDescription,
                                     const FluxCreators::T_SectorList& sectors,
                                     uint64_t savedDiskSectorCount);

#endif
