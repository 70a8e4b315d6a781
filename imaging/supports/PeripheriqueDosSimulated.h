// PeripheriqueDosSimulated.h -- a device simulated from a backup: named
// "simulated", without a descriptor, it takes its media byte and BIOS
// drive number from its boot sector at the first read of sector 0.
#ifndef TARVELKIT_IMAGING_SUPPORTS_PERIPHERIQUE_DOS_SIMULATED_H
#define TARVELKIT_IMAGING_SUPPORTS_PERIPHERIQUE_DOS_SIMULATED_H

#include "imaging/supports/Peripherique_Dos.h"
#include "imaging/supports/SimulatedSupport.h"

// Until then it keeps 0xF8 and 0x80, those of a hard disk's drive.
class PeripheriqueDosSimulated : public SimulatedSupport<Peripherique_Dos>
{
public:
    PeripheriqueDosSimulated(Simul::T_ElementSimule* element, const EnTete::T_Header& header);

    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;

    bool hasBootValues() const { return bootValuesTaken; }

    // The media byte and BIOS drive number of a boot sector with the
    // 0xAA55 mark; false without it. A FAT32 boot sector keeps the drive
    // number at 64, the others at 36.
    static bool readBootValues(const uint8_t* sector, uint8_t* media, uint8_t* drive);

private:
    static Peripherique_Dos::T_DeviceGeometry savedGeometry(const EnTete::T_Header& header);

    bool bootValuesTaken;
};

#endif
