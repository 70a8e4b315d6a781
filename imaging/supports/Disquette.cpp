// Disquette.cpp -- the floppy drive: the open that reads the format again,
// transfers, texts.
#include "imaging/supports/Disquette.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "host/DeviceIO.h"
#include "host/DiskLists.h"
#include "host/FloppyDeviceHost.h"
#include "imaging/supports/LockManager.h"
#include "imaging/supports/DriveStreams.h"
#include "imaging/supports/HostFloppies.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/SupportDeviceSync.h"
#include "imaging/supports/SupportHelpTexts.h"
#include "imaging/supports/SupportMessages.h"

// The row index is the format index that Disquette keeps and that getText tests.
const T_FloppyFormat floppyFormats[kFloppyFormatCount] = {
    { 512, 9, 40, 2 },    // 360 KiB, 5.25 in
    { 512, 15, 80, 2 },   // 1200 KiB, 5.25 in
    { 512, 9, 80, 2 },    // 720 KiB, 3.5 in
    { 512, 18, 80, 2 },   // 1440 KiB, 3.5 in
    { 512, 36, 80, 2 },   // 2880 KiB, 3.5 in
    { 512, 8, 40, 2 },    // 320 KiB, 5.25 in
    { 512, 9, 40, 1 },    // 180 KiB, 5.25 in
    { 512, 8, 40, 1 },    // 160 KiB, 5.25 in
    { 0, 0, 0, 0 },       // any other format
};

// One byte per row of floppyFormats, in the same order; row 8 covers any other format.
const uint8_t floppyMediaDescriptors[kFloppyFormatCount] = {
    0xFD, 0xF9, 0xF9, 0xF0, 0xF0, 0xFF, 0xFC, 0xFE, 0xF0,
};

// The sector count is computed in 64 bits from the format, and the descriptor byte is taken from
// the row formatIndex names.
Disquette::Disquette(uint8_t floppyNumber, uint16_t sectorSize, uint32_t sectorsPerTrack,
                     uint32_t heads, uint32_t tracks, int formatIndex)
    : WholeDrive(sectorSize, 0, (uint64_t)sectorsPerTrack * heads * tracks, sectorsPerTrack, heads,
                 tracks, 1, floppyMediaDescriptors[formatIndex], 0),
      floppyNumber(floppyNumber), fd(noDeviceHandle()), formatIndex(formatIndex)
{
    identity = T_Identity::ofByte(kIdentityFloppy, floppyNumber);
    // Only a drive of the machine gets a device name; a drive numbered from floppyCount() on has
    // none.
    if (floppyNumber < floppyCount())
        addName(floppyDeviceName(floppyNumber), true);
}

Disquette::~Disquette()
{
    releaseOrClose();
}

Disquette* Disquette::acquire(unsigned flags)
{
    acquireConst(flags);
    return this;
}

const Disquette* Disquette::acquireConst(unsigned flags) const
{
    Support_Bloc::acquireConst(flags);
    return this;
}

// The drive's format is read again at every open: the disk may have been
// changed since the drive was listed.
const char* Disquette::adoptFormat(DeviceHandle descriptor, bool readOnly)
{
    // Named as the flush in the header's description of adoptFormat; it runs before the format is
    // read, so nothing stale is left from the disk that was in the drive before.
    forgetPreviousFloppy(descriptor);
    T_FloppyParameters parameters;
    memset(&parameters, 0, sizeof(parameters));
    int format = kOtherFloppyFormat;
    // Any format not found keeps row 8. On failure the lock taken by open is given back here,
    // because the caller only returns the refusal.
    if (!readFloppyFormat(descriptor, &parameters, &format)) {
        LockManager::unlockDeviceByFd(descriptor);
        return messageText(msgFloppyNoFormat);
    }
    formatIndex = format;
    setSectorsPerTrack(parameters.sectorsPerTrack);
    setHeads(parameters.heads);
    setCylinders(parameters.tracks);
    setSectorSize((uint16_t)parameters.sectorSize);
    fd = descriptor;
    if (readOnly)
        writable = false;
    // Computed from the members the setters just filled, so cylinders, heads and sectors per track
    // must be set first.
    setSectorCount(cylinders * heads * sectorsPerTrack);
    mediaDescriptor = floppyMediaDescriptors[formatIndex];
    return nullptr;
}

const char* Disquette::open()
{
    // The base open runs first; its refusal stops before any device is touched.
    const char* refusal = Support_Bloc::open();
    if (refusal != nullptr)
        return refusal;
    if (floppiesThroughBios())
        return adoptBiosFormat();
    DeviceHandle device = noDeviceHandle();
    bool readOnly = false;
    // The lock also reports whether the device could only be opened for reading, which adoptFormat
    // turns into a read-only drive.
    refusal = lockFloppyDevice(floppyNumber, &device, &readOnly);
    if (refusal != nullptr)
        return refusal;
    return adoptFormat(device, readOnly);
}

// The BIOS tells no format: probe reads narrow the drive's own to the
// disk inserted.
const char* Disquette::adoptBiosFormat()
{
    T_FloppyChs last = { (uint8_t)geometry.lastHead, (uint16_t)geometry.sectorsPerTrack,
                         (uint16_t)geometry.lastCylinder };
    int format = formatIndex;
    // The probe may narrow format; a refusal leaves formatIndex unchanged.
    const char* refusal = probeBiosFloppy(floppyNumber, sectorSize, &format, last);
    if (refusal != nullptr)
        return refusal;
    formatIndex = format;
    // Only a standard row sets the geometry, always with 512-byte sectors; with another format the
    // drive's own geometry is kept.
    if (formatIndex != kOtherFloppyFormat) {
        const T_FloppyFormat& row = floppyFormats[formatIndex];
        setSectorsPerTrack(row.sectorsPerTrack);
        setHeads(row.heads);
        setCylinders(row.tracks);
        setSectorSize(512);
    }
    setSectorCount(cylinders * heads * sectorsPerTrack);
    mediaDescriptor = floppyMediaDescriptors[formatIndex];
    return nullptr;
}

void Disquette::close()
{
    if (floppiesThroughBios()) {
        if (floppyNumber < floppyCount())
            releaseBiosFloppy(floppyNumber);
    } else if (isDeviceHandleValid(fd)) {
        // A failed release is reported only when the drive was written to. The lock is given up
        // and fd cleared either way, so a later open starts again.
        if (!forgetPreviousFloppy(fd) && writtenTo)
            reportReleaseFailure(*this, errno);
        LockManager::unlockDeviceByFd(fd);
        fd = noDeviceHandle();
    }
    Support_Bloc::close();
}

// The BIOS moves at most 255 sectors at a time.
bool Disquette::readSectors(uint64_t first, uint32_t count, void* buffer, ErrorCallback /*callback*/)
{
    if (floppiesThroughBios()) {
        // The count is passed to the BIOS as a uint8_t, so a larger one would be cut short; it is
        // refused instead, and the caller must split longer runs.
        if (floppyNumber >= floppyCount() || count > 255)
            return false;
        return biosFloppyRead(floppyNumber, chsOf(first), (uint8_t)count, sectorSize, buffer);
    }
    if (!isDeviceHandleValid(fd))
        return false;
    // A closed drive has no descriptor, so its transfers fail until open has run.
    return diskReadSectors(floppyTransferHandle(fd), first, count, sectorSize, buffer);
}

bool Disquette::writeSectors(uint64_t first, uint32_t count, const void* buffer, ErrorCallback /*callback*/)
{
    if (floppiesThroughBios()) {
        if (floppyNumber >= floppyCount() || count > 255)
            return false;
        return biosFloppyWrite(floppyNumber, chsOf(first), (uint8_t)count, sectorSize, buffer);
    }
    if (!isDeviceHandleValid(fd))
        return false;
    return diskWriteSectors(floppyTransferHandle(fd), first, count, sectorSize, buffer);
}

T_FloppyChs Disquette::chsOf(uint64_t sector) const
{
    T_Chs position = lbaToChs(sector);
    // The CHS fields are placed in the order T_FloppyChs takes them: head, sector, cylinder.
    return T_FloppyChs{ position.head, position.sector, position.cylinder };
}

void Disquette::applyOptions()
{
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    if (options != nullptr)
        options->setFloppy(floppyNumber);
}

int Disquette::fillHeaderDescription(EnTete::T_Header* header)
{
    int type = WholeDrive::fillHeaderDescription(header);
    // The floppy number goes into the header's disk number, over what the whole drive wrote there.
    header->diskNumber = floppyNumber;
    return type;
}

char* Disquette::syncWrites()
{
    return syncSupportDevice(*this, fd);
}

char* Disquette::getText(int kind)
{
    const char* name = nameInTexts();
    switch (kind) {
    case 0:
        return formatAllocated(messageText(msgFloppyTitle), (unsigned)floppyNumber);
    case 1: {
        SupportMessage line = msgFloppyLine;
        // Rows 2 to 4 are the 3.5-inch formats and the other standard rows the 5.25-inch ones; row
        // 8 uses the line without a size.
        if (formatIndex == 2 || formatIndex == 3 || formatIndex == 4)
            line = msgFloppyLine35;
        else if (formatIndex != kOtherFloppyFormat)
            line = msgFloppyLine525;
        return formatAllocated(messageText(line), (unsigned)floppyNumber, name);
    }
    case 4:
        return formatAllocated(messageText(msgFloppyId), (unsigned)floppyNumber, name);
    case 5:
    case 6:
        return formatAllocated(messageText(msgFloppyOptions), (unsigned)floppyNumber);
    case 8: {
        // The size shown is the current format's, from the last open, since each open sets the
        // sector count again.
        char* size = sizeText((uint64_t)sectorSize * sectorCount, true, true);
        char* text = formatAllocated(messageText(msgFloppySize), size,
                                     messageText(msgElementWhatToSave));
        free(size);
        return text;
    }
    case 14: {
        char* size = sizeText((uint64_t)sectorSize * sectorCount, true, true);
        char* text = formatAllocated(messageText(msgFloppyOptionsHead), size);
        free(size);
        return text;
    }
    default:
        return WholeDrive::getText(kind);
    }
}
