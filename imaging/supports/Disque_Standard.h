// Disque_Standard.h -- a hard disk addressed by cylinder, head and sector:
// it refuses partitions that its CHS geometry cannot reach and may find
// cylinders beyond the reported geometry.
#ifndef TARVELKIT_IMAGING_SUPPORTS_DISQUE_STANDARD_H
#define TARVELKIT_IMAGING_SUPPORTS_DISQUE_STANDARD_H

#include <cstdint>

#include "imaging/supports/Disque.h"

// Its own transfers always fail: only a subclass that reaches sectors
// (the simulated standard disk) can read or write.
class Disque_Standard : public Disque
{
public:
    // A disk of the machine probes extra cylinders (when the options ask
    // for the size test) and its size.
    Disque_Standard(uint8_t diskNumber, const T_Geometry& geometry);
    // Only stores the count found earlier.
    Disque_Standard(uint8_t diskNumber, const T_Geometry& geometry, uint8_t extraCylinders);
    ~Disque_Standard() override;

    Disque_Standard* acquire(unsigned flags) override;
    const Disque_Standard* acquireConst(unsigned flags) const override;
    char* getText(int kind) override;
    // Also writes the extra cylinders into header byte 72.
    int fillHeaderDescription(EnTete::T_Header* header) override;
    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    // "cylinder/head/sector".
    char* sectorAddressText(uint64_t sector) const override;
    // The disk's reading, then every partition checked against the CHS
    // geometry; the partitions it cannot reach are left out.
    T_PartitionList readPartitionTable(bool* validMbr, bool* validTable, bool* isGpt,
                                       T_SectorList* tableSectors, bool allowGrowth) override;
    // Never a count whose last sector has no CHS address.
    bool trySectorCount(uint64_t count) override;

    uint8_t getExtraCylinders() const { return extraCylinders; }

protected:
    uint8_t extraCylinders;

private:
    void probeExtraCylinders();
    // The number of extra cylinders with which partition's CHS values
    // cover it, or -1 when they cannot.
    int cylindersToCover(const Partition* partition) const;
};

#endif
