// PeripheriqueDosSimulated.cpp -- a device simulated from a backup.
#include "imaging/supports/PeripheriqueDosSimulated.h"

namespace {

uint16_t u16(const uint8_t* p)
{
    // It reads a little-endian 16-bit value from two bytes: 0x55 then 0xAA reads as 0xAA55.
    return (uint16_t)(p[0] | p[1] << 8);
}

}  // namespace

Peripherique_Dos::T_DeviceGeometry PeripheriqueDosSimulated::savedGeometry(
    const EnTete::T_Header& header)
{
    T_DeviceGeometry record;
    record.sectorCount = header.diskDescription.diskSectorCount;
    // As for a floppy: the low 32 bits.
    record.sectorsPerTrack = (uint32_t)header.diskDescription.sectorsPerTrack;
    // The header keeps the last head number, so the count is one more: 254 gives 255 heads.
    record.heads = (uint32_t)(header.diskDescription.lastHead + 1);
    record.mediaDescriptor = 0xF8;
    record.biosDriveNumber = 0x80;
    return record;
}

PeripheriqueDosSimulated::PeripheriqueDosSimulated(Simul::T_ElementSimule* element,
                                                   const EnTete::T_Header& header)
    : SimulatedSupport<Peripherique_Dos>(element, "simulated", noDeviceHandle(), 0,
                                         header.diskDescription.bytesPerSector,
                                         header.partitionDescription.firstSector,
                                         savedGeometry(header)),
      bootValuesTaken(false)
{
}

bool PeripheriqueDosSimulated::readBootValues(const uint8_t* sector, uint8_t* media,
                                              uint8_t* drive)
{
    // The mark sits in bytes 510 and 511, so the sector must hold at least 512 bytes.
    if (u16(sector + 510) != 0xAA55)
        return false;
    *media = sector[21];
    // This is FAT32 by the boot sector layout: the FAT count at 16 is nonzero while the root entry
    // count, the 16-bit sector count and the 16-bit FAT size are all zero.
    bool fat32 = sector[16] != 0 && u16(sector + 17) == 0 && u16(sector + 19) == 0
                 && u16(sector + 22) == 0;
    *drive = sector[fat32 ? 64 : 36];
    return true;
}

bool PeripheriqueDosSimulated::readSectors(uint64_t first, uint32_t count, void* buffer,
                                           ErrorCallback callback)
{
    bool ok = SimulatedSupport<Peripherique_Dos>::readSectors(first, count, buffer, callback);
    if (ok && first == 0 && count != 0 && !bootValuesTaken) {
        // Smaller sectors could not hold bytes 510 and 511, so no values are read and the defaults
        // stay.
        if (sectorSize >= 512)
            readBootValues(static_cast<const uint8_t*>(buffer), &mediaDescriptor, &biosDriveNumber);
        // It is marked taken even when nothing was read or the mark was missing, so later reads of
        // sector 0 never try again.
        bootValuesTaken = true;
    }
    return ok;
}
