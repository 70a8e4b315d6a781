// DiskRawFile.cpp -- the raw image file of a partitioned disk.
#include "imaging/supports/DiskRawFile.h"

#include <cstring>

#include "foundation/Allocation.h"
#include "host/DiskLists.h"
#include "imaging/supports/OptionsSupportBloc.h"
#include "imaging/supports/RawFile.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// The options give heads and sectors per track, both not 0.
bool optionsSetGeometry()
{
    // Geometry counts as set only when the options block exists, getHeadsSectors succeeds and both
    // counts are non-zero; the mode it returns is not looked at.
    OptionsSupportBloc* settings = optionsAs<OptionsSupportBloc>();
    int mode = 0;
    uint32_t heads = 0, sectors = 0;
    return settings != nullptr && settings->getHeadsSectors(&mode, &heads, &sectors) && heads != 0
           && sectors != 0;
}

}  // namespace

// The disk number is diskCount(), which is not below diskCount(), so the base constructor adds no
// device name and maps no partition devices. A growing image has no table yet: it starts with
// emptyMbr set and skips the adoption of a partition geometry.
DiskRawFile::DiskRawFile(RawFile* raw, const T_Geometry& geometry)
    : Disque(diskCount(), geometry),
      raw(raw),
      emptyMbr(raw->isGrowing())
{
    identity = T_Identity::ofText(kIdentityDiskRawFile, raw->getFileName());
    // Open mode 0 clears writable; any other mode keeps the value the base gave.
    if (raw->getOpenMode() == 0)
        writable = false;
    if (!raw->isGrowing() && !optionsSetGeometry())
        adoptPartitionGeometry();
}

DiskRawFile::~DiskRawFile()
{
    // The disk owns the RawFile it was given, so deleting the disk deletes the file object too.
    delete raw;
    raw = nullptr;
}

// The base's acquire takes its use through acquireConst.
DiskRawFile* DiskRawFile::acquire(unsigned flags)
{
    acquireConst(flags);
    return this;
}

const DiskRawFile* DiskRawFile::acquireConst(unsigned flags) const
{
    // The base use is taken first and then one driver use on the file, so each acquire through
    // either entry point takes both.
    Disque::acquireConst(flags);
    raw->acquireDriverUse();
    return this;
}

// raw is read into a local before the base release. The driver use is given back only when the
// base release returns false; when it returns true, the method returns at once.
bool DiskRawFile::release(unsigned flags) const
{
    RawFile* file = raw;
    if (Disque::release(flags))
        return true;
    file->releaseDriverUse();
    return false;
}

bool DiskRawFile::usesSupport(const Support_Bloc* other) const
{
    // A support counts as used when the base says so or when the image file lies on it.
    return Disque::usesSupport(other) || raw->isOnSupport(other);
}

char* DiskRawFile::getText(int kind)
{
    // Kind 2 always gives the raw support title. Other kinds first try the raw-file text, which
    // gets the size in bytes, for example 512 × 2048 sectors = 1048576; when that text is null,
    // the disk texts are used.
    if (kind == 2)
        return duplicateString(messageText(msgRawSupportTitle));
    char* text = rawFileText(kind, true, raw->getFileName(), (uint64_t)sectorSize * sectorCount);
    return text != nullptr ? text : Disque::getText(kind);
}

const char* DiskRawFile::checkRestoreFileLocations(const StringArray& paths) const
{
    const char* refusal = Disque::checkRestoreFileLocations(paths);
    return refusal != nullptr ? refusal : raw->checkBackupLocations(paths);
}

// The file is the element: the disk number it was given is no choice of
// the user's, and an options file naming both a disk and a raw file is
// refused when read back.
void DiskRawFile::applyOptions()
{
    OptionsSupportBloc* settings = optionsAs<OptionsSupportBloc>();
    if (settings != nullptr)
        settings->setRawFile(raw->getFileName(), raw->isGrowing());
}

char* DiskRawFile::syncWrites()
{
    return raw->sync();
}

char* DiskRawFile::fillUnwritten()
{
    return raw->fillToEnd();
}

char* DiskRawFile::complete()
{
    return raw->complete(Disque::complete());
}

bool DiskRawFile::readSectors(uint64_t first, uint32_t count, void* buffer,
                              ErrorCallback /*callback*/)
{
    // A read that starts at sector 0 while emptyMbr is set never reaches the file. The whole range
    // is zeroed, and only its first 512 bytes get the 55 AA signature, so reading 4 sectors of 512
    // bytes gives 2048 bytes with the signature at bytes 510 and 511 only. Reads that start past
    // sector 0 go to the file even when emptyMbr is set.
    if (emptyMbr && first == 0 && count != 0) {
        size_t bytes = (size_t)count * sectorSize;
        memset(buffer, 0, bytes);
        // For sectors smaller than 512 bytes, the signature offsets would fall outside a
        // one-sector buffer, so the range is left all zero.
        if (bytes >= 512) {
            unsigned char* sector = static_cast<unsigned char*>(buffer);
            sector[510] = 0x55;
            sector[511] = 0xAA;
        }
        return true;
    }
    return raw->read(first * sectorSize, (size_t)count * sectorSize, buffer);
}

bool DiskRawFile::writeSectors(uint64_t first, uint32_t count, const void* buffer,
                               ErrorCallback /*callback*/)
{
    // Only a write that covers sector 0 ends the empty MBR. A write starting at sector 1 leaves it
    // shown.
    if (first == 0 && count != 0)
        emptyMbr = false;
    // The sector range becomes a byte range, so sector 3 of 512 bytes starts at byte 1536.
    return raw->write(first * sectorSize, (size_t)count * sectorSize, buffer);
}

bool DiskRawFile::holdsNothingAt(uint64_t sector) const
{
    // The sector becomes a byte offset before the file is asked whether it holds data there.
    return raw->holdsNothingAt(sector * sectorSize);
}
