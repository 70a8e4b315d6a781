// HostFloppies.h -- the floppy drives of the machine as supports of kind 2:
// the format their driver reports, their listing and restore streams.
#ifndef TARVELKIT_IMAGING_SUPPORTS_HOST_FLOPPIES_H
#define TARVELKIT_IMAGING_SUPPORTS_HOST_FLOPPIES_H

#include <cstdint>

#include "host/DeviceHandle.h"
#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

class Disquette;

// Registers support kind 2. Called once at start-up.
void registerFloppyKind();

// The format of the disk in a floppy drive, as its driver reports it.
struct T_FloppyParameters
{
    uint32_t sectorsPerTrack;
    uint32_t heads;
    uint32_t tracks;
    uint32_t sectorSize;  // bytes
    uint32_t size;        // sectors in all; 0 once the format is refused
};

// Reads the drive's format on descriptor: the format index from the drive
// type (8 when unknown), the parameters of the inserted disk, which must
// match that format (or lie within generic bounds for format 8) and give
// a total of sectors x heads x tracks. False when they do not.
bool readFloppyFormat(DeviceHandle descriptor, T_FloppyParameters* parameters, int* formatIndex);

// Drops what the system still holds of the disk that was in the drive
// before, so that the format read next is the inserted disk's; written
// sectors are flushed first. False, with errno set, when the flush failed.
bool forgetPreviousFloppy(DeviceHandle descriptor);

// The floppy of number n, acquired for the caller (the live one when it
// exists), closed; null when it has no device, is being written, does not
// open or has no usable format.
Disquette* openFloppyByIndex(uint8_t n);

// The enumerate and findForRestore functions of kind 2.
void enumerateFloppies(Support_Bloc::T_SupportList& result, bool* selectedByOptions);
void findFloppiesForRestore(Support_Bloc::T_FluxList& result, const EnTete::T_Header* header,
                            const EnTete::T_RestoreLimits* limits, bool* selectedByOptions,
                            bool* stop);

#endif
