// Support_Bloc.cpp -- the block support: identity, names, base texts,
// opening, checked transfers and CHS conversions.
#include "imaging/supports/Support_Bloc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NameCompare.h"
#include "foundation/NumberText.h"
#include "host/TransferLimits.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/MountPathForm.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportHelpTexts.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// One per support ever constructed, so that supports without an identity
// of their own are equal only to themselves.
uint32_t nextSerial = 0;

// Header filesystem types that decide how a stream may use a support.
bool isFirstSectorsType(int filesystemType)
{
    // First-sector streams may use a support that is not opened (canUseStream) and take no uses
    // (streamAccessFlags).
    return filesystemType == EnTete::kTypeMbr || filesystemType == EnTete::kTypeFirstSectors;
}

// Partition tables get the same freedom, but only for reading.
bool isPartitionTableType(int filesystemType)
{
    return filesystemType == EnTete::kTypeMbrTable || filesystemType == EnTete::kTypeGptTable;
}

// The callback must not be null here, and it must not keep the text it is given: both strings are
// freed as soon as it returns.
void reportSector(Support_Bloc::ErrorCallback callback, SupportMessage message,
                  const Support_Bloc* support, uint64_t sector)
{
    char* address = support->sectorAddressText(sector);
    char* text = formatAllocated(messageText(message), address);
    callback(text);
    free(text);
    free(address);
}

// Unlike reportSector, this accepts a null callback. The message takes the number of sectors out
// of range, the first of them, and the support's sector count.
void reportBounds(Support_Bloc::ErrorCallback callback, SupportMessage message,
                  uint64_t count, uint64_t first, uint64_t sectorCount)
{
    if (callback == nullptr)
        return;
    char* text = formatAllocated(messageText(message), (unsigned long long)count,
                                 (unsigned long long)first, (unsigned long long)sectorCount);
    callback(text);
    free(text);
}

}  // namespace

// Identities

Support_Bloc::T_Identity Support_Bloc::T_Identity::ofByte(uint32_t kind, uint8_t byte)
{
    T_Identity identity = T_Identity();
    identity.kind = kind;
    identity.value.byte = byte;
    return identity;
}

Support_Bloc::T_Identity Support_Bloc::T_Identity::ofText(uint32_t kind, const char* text)
{
    T_Identity identity = T_Identity();
    identity.kind = kind;
    identity.value.text = text;
    return identity;
}

Support_Bloc::T_Identity Support_Bloc::T_Identity::ofDisk(uint32_t kind, const T_Identity* disk,
                                                          uint32_t number)
{
    T_Identity identity = T_Identity();
    identity.kind = kind;
    identity.value.disk = disk;
    identity.number = number;
    return identity;
}

Support_Bloc::T_Identity Support_Bloc::T_Identity::ofSerial(uint32_t kind, uint32_t serial)
{
    T_Identity identity = T_Identity();
    identity.kind = kind;
    identity.value.serial = serial;
    return identity;
}

bool Support_Bloc::T_Identity::equals(const T_Identity& other) const
{
    // Identities of different kinds are never equal.
    if (kind != other.kind)
        return false;
    switch (kind) {
    // Partitions match on number and on their disk: either the same disk pointer, or two non-null
    // disks whose identities are equal (checked recursively).
    case kIdentityMbrPartition:
    case kIdentityGptPartition:
        if (number != other.number)
            return false;
        if (value.disk == other.value.disk)
            return true;
        return value.disk != nullptr && other.value.disk != nullptr &&
               value.disk->equals(*other.value.disk);
    case kIdentityDisk:
    case kIdentityFloppy:
        return value.byte == other.value.byte;
    case kIdentityDevice:
        // Device texts compare by content. Two nulls are equal; a single null is not.
        if (value.text == nullptr || other.value.text == nullptr)
            return value.text == other.value.text;
        return strcmp(value.text, other.value.text) == 0;
    case kIdentityDiskRawFile:
    case kIdentityDriveRawFile:
        // Raw files are compared as paths by IO_Wrapper::isSamePath, not byte for byte.
        return IO_Wrapper::isSamePath(value.text, other.value.text);
    case kIdentityOwn:
    case kIdentityDeviceList:
    case kIdentityRawFileList:
        return value.serial == other.value.serial;
    // A kind not listed here is never equal, not even to an identity with the same value.
    default:
        return false;
    }
}

// Construction

Support_Bloc::Support_Bloc()
    : sectorSize(0), firstSector(0), sectorCount(0), sectorsPerTrack(0), heads(0),
      cylinders(0), chsAccess(0), mediaDescriptor(0), biosDriveNumber(0)
{
    initialise();
}

Support_Bloc::Support_Bloc(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                           uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders,
                           uint32_t chsAccess, uint8_t mediaDescriptor, uint8_t biosDriveNumber)
    : sectorSize(sectorSize), firstSector(firstSector), sectorCount(sectorCount),
      sectorsPerTrack(sectorsPerTrack), heads(heads), cylinders(cylinders),
      chsAccess(chsAccess), mediaDescriptor(mediaDescriptor), biosDriveNumber(biosDriveNumber)
{
    initialise();
}

void Support_Bloc::initialise()
{
    remapFrom = 0;
    remapTo = 0;
    remapCount = 0;
    writeWindowFirst = 0;
    writeWindowCount = 0;
    opened = false;
    openError = nullptr;
    writable = true;
    // Each construction draws a new serial, so a support keeps a kIdentityOwn identity unless it
    // is given another one.
    identity = T_Identity::ofSerial(kIdentityOwn, nextSerial++);
    volumeLabel = nullptr;
    labelLookedUp = false;
    writtenTo = false;
    failedWriteFirst = 0;
    failedWriteCount = 0;
    failedWriteCode = 0;
    hold = nullptr;
    // Registration pairs with forgetSupport in the destructor.
    SupportBlocManager::registerSupport(this);
}

Support_Bloc::~Support_Bloc()
{
    // A hold never released leaves its zeros: the pass did not end well.
    free(releaseHeldSectors(false));
    dropVolumeLabel();
    SupportBlocManager::forgetSupport(this);
}

// Use counting

Support_Bloc* Support_Bloc::acquire(unsigned flags)
{
    acquireConst(flags);
    return this;
}

const Support_Bloc* Support_Bloc::acquireConst(unsigned flags) const
{
    // A lock use says the device is open: taking one on a closed support
    // is a fault of the calling code.
    if ((flags & SupportBlocManager::kLock) != 0 && !opened)
        fatalError(messageText(msgSupportNotInitialized), kFatalCallTree, 1);
    // The manager keeps the use counts. release hands back the manager's answer unchanged.
    SupportBlocManager::acquire(this, flags);
    return this;
}

bool Support_Bloc::release(unsigned flags) const
{
    return SupportBlocManager::release(this, flags);
}

// Base behaviours of the virtual operations

bool Support_Bloc::usesSupport(const Support_Bloc* other) const
{
    // Two supports are the same one when their identities are equal; a null other never matches.
    return other != nullptr && identity.equals(other->identity);
}

Support_Bloc::T_GeometryList Support_Bloc::listGeometries()
{
    T_GeometryList list;
    // A single entry built from the support's own geometry; its first field is 0.
    T_HeadsSectorsNumber own = { 0, (int)sectorsPerTrack, (int)heads };
    list.add(own);
    return list;
}

Support_Bloc::T_SupportList Support_Bloc::listChildren(bool* selectedByOptions)
{
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    return T_SupportList();
}

Support_Bloc::T_FluxList Support_Bloc::buildSaveStreams(bool* selectedByOptions)
{
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    return T_FluxList();
}

char* Support_Bloc::getText(int kind)
{
    switch (kind) {
    case 0:
        return duplicateString(messageText(msgSupportTitle));
    case 3: {
        // The choice line joins the identification, the size in bytes (sectorSize × sectorCount)
        // and the label. Each part is allocated and freed here. A missing identification becomes a
        // fixed message, and a missing label becomes an empty string.
        char* identification = getText(kTextIdentification);
        char* size = sizeText((uint64_t)sectorSize * sectorCount, true, false);
        char* label = getText(kTextVolumeLabel);
        char* line = formatAllocated(messageText(msgSupportChoiceLine),
                                     identification != nullptr
                                         ? identification
                                         : messageText(msgSupportNoIdentification),
                                     ' ', size, label != nullptr ? label : "");
        free(identification);
        free(size);
        free(label);
        return line;
    }
    case 7:
        return duplicateString(messageText(msgSupportChoiceTitle));
    case 8:
        return duplicateString(messageText(msgSupportChoicePrompt));
    case 10:
        return duplicateString(messageText(msgSupportDestinationTitle));
    case 11:
        return duplicateString(messageText(msgSupportDestinationPrompt));
    case 12:
        return duplicateString(messageText(msgSupportDestinationHeading));
    case 16:
        return duplicateString(messageText(helpSupportChoice));
    default:
        // Unknown kinds give null. getTextOrEmpty turns that into an empty string that can be
        // freed.
        return nullptr;
    }
}

const char* Support_Bloc::checkRestoreFileLocations(const StringArray& paths) const
{
    // An empty list, or one with no path naming this support, gives null.
    for (size_t i = 0; i < paths.getSize(); ++i)
        if (hasName(paths[i]))
            return messageText(msgSupportSavedFileOnIt);
    return nullptr;
}

bool Support_Bloc::isWritable() const
{
    return writable;
}

const char* Support_Bloc::checkFileCreation(const char* path) const
{
    // A null path gives null, so creation is allowed. Otherwise the path's device is looked up
    // among this support's names.
    if (path == nullptr)
        return nullptr;
    char* device = IO_Wrapper::deviceOfPath(path);
    bool onThisSupport = device != nullptr && hasName(device);
    free(device);
    return onThisSupport ? messageText(msgSupportFileOnElement) : nullptr;
}

int Support_Bloc::fillHeaderDescription(EnTete::T_Header* header)
{
    // The identity kind is stored truncated to 8 bits; the full kind is returned.
    header->supportType = (uint8_t)identity.kind;
    return (int)identity.kind;
}

Support_Bloc::T_FluxList Support_Bloc::buildRestoreStreams(const EnTete::T_Header* /*header*/,
                                                           const EnTete::T_RestoreLimits* /*limits*/,
                                                           bool* selectedByOptions,
                                                           const char** error)
{
    if (selectedByOptions != nullptr)
        *selectedByOptions = false;
    // The base support refuses every header as not of its type.
    if (error != nullptr)
        *error = messageText(msgSupportNotSameType);
    return T_FluxList();
}

void Support_Bloc::applyOptions()
{
}

void Support_Bloc::addMountName(uint32_t mountNumber)
{
    char* path = IO_Wrapper::makeMountPath(mountNumber);
    // The path built here is freed right after addName returns.
    addName(path, true);
    free(path);
}

void Support_Bloc::removeMountName(uint32_t mountNumber)
{
    char* path = IO_Wrapper::makeMountPath(mountNumber);
    removeName(path);
    free(path);
}

void Support_Bloc::addName(const char* name, bool own)
{
    // Names are not duplicated. names and ownNames stay parallel, so index i of one describes
    // index i of the other.
    if (name == nullptr || hasName(name))
        return;
    names.add(name);
    ownNames.add(own);
}

void Support_Bloc::removeName(const char* name)
{
    size_t index = names.find(name, 0);
    // An unknown name is ignored. Removing at the same index from both arrays keeps them aligned.
    if (index >= names.getSize())
        return;
    names.remove(index);
    ownNames.remove(index);
}

char* Support_Bloc::complete()
{
    // Dropping the label makes the next getVolumeLabel ask the driver again. The result is
    // whatever syncWrites returns, which is null in the base.
    dropVolumeLabel();
    return syncWrites();
}

bool Support_Bloc::retrySingleSectors() const
{
    return true;
}

bool Support_Bloc::holdsNothingAt(uint64_t) const
{
    return false;
}

void Support_Bloc::setSectorCount(uint64_t n)
{
    sectorCount = n;
}

void Support_Bloc::setSectorsPerTrack(uint64_t n)
{
    sectorsPerTrack = n;
}

void Support_Bloc::setHeads(uint64_t n)
{
    heads = n;
}

void Support_Bloc::setCylinders(uint64_t n)
{
    cylinders = n;
}

void Support_Bloc::setSectorSize(uint16_t n)
{
    sectorSize = n;
}

bool Support_Bloc::readSectors(uint64_t /*first*/, uint32_t count, void* buffer,
                               ErrorCallback /*callback*/)
{
    // The base read always fails. A single-sector call zeroes the buffer first, so a failed
    // one-sector retry in readRange leaves zeros where the sector would be.
    if (count == 1)
        memset(buffer, 0, sectorSize);
    return false;
}

bool Support_Bloc::writeSectors(uint64_t /*first*/, uint32_t /*count*/, const void* /*buffer*/,
                                ErrorCallback /*callback*/)
{
    return false;
}

char* Support_Bloc::sectorAddressText(uint64_t sector) const
{
    return formatAllocated("%llu", (unsigned long long)sector);
}

const char* Support_Bloc::open()
{
    // Kinds numbered above kIdentityDriveRawFile, or a zero sector size, cannot be opened here.
    if (identity.kind > kIdentityDriveRawFile || sectorSize == 0)
        return messageText(msgSupportCannotTreat);
    return nullptr;
}

void Support_Bloc::close()
{
}

char* Support_Bloc::syncWrites()
{
    return nullptr;
}

char* Support_Bloc::fillUnwritten()
{
    return nullptr;
}

// Names and texts

char* Support_Bloc::getTextOrEmpty(int kind)
{
    char* text = getText(kind);
    return text != nullptr ? text : duplicateString("");
}

bool Support_Bloc::hasName(const char* path) const
{
    if (path == nullptr)
        return false;
    return findName(path, names.getItems(), names.getSize(), false) < names.getSize();
}

// Opening and closing

const char* Support_Bloc::ensureOpen()
{
    // open is tried only once. A failure is kept in openError and returned later without another
    // attempt. Each successful call takes a lock use, so each call must be paired with
    // releaseOrClose.
    if (openError == nullptr && !opened) {
        openError = open();
        if (openError == nullptr)
            opened = true;
    }
    if (opened)
        acquireConst(SupportBlocManager::kLock);
    return openError;
}

void Support_Bloc::releaseOrClose()
{
    if (SupportBlocManager::query(identity, SupportBlocManager::kLock)) {
        // The manager calls back here when the last locker leaves, and
        // that call closes. This may have been the last use: the support
        // may be gone now.
        release(SupportBlocManager::kLock);
        return;
    }
    // With no lock use counted, an opened support is closed directly.
    if (opened) {
        opened = false;
        close();
    }
}

bool Support_Bloc::canUseStream(int filesystemType, bool reading) const
{
    // An opened support serves any stream; an unopened one serves only the types that need no
    // open.
    if (opened || isFirstSectorsType(filesystemType))
        return true;
    return isPartitionTableType(filesystemType) && reading;
}

unsigned streamAccessFlags(int filesystemType, bool reading)
{
    // This mirrors canUseStream: types that run without an open take no uses, and every other
    // stream takes a lock and a write use.
    if (isFirstSectorsType(filesystemType))
        return 0;
    if (isPartitionTableType(filesystemType) && reading)
        return 0;
    return SupportBlocManager::kLock | SupportBlocManager::kWrite;
}

// CHS conversions

bool Support_Bloc::isValidChs(const T_Chs& chs) const
{
    // Head and cylinder count from 0, sector from 1. Adding 1 in 64 bits avoids wrapping; with 16
    // heads, head 15 passes and head 16 fails.
    return (uint64_t)chs.head + 1 <= heads && chs.sector >= 1 && chs.sector <= sectorsPerTrack &&
           (uint64_t)chs.cylinder + 1 <= cylinders;
}

uint64_t Support_Bloc::chsToLba(const T_Chs& chs) const
{
    // Example: 16 heads and 63 sectors per track. C=2, H=3, S=4 gives (2·16+3)·63+4−1 = 2208.
    return ((uint64_t)chs.cylinder * heads + chs.head) * sectorsPerTrack + chs.sector - 1;
}

Support_Bloc::T_Chs Support_Bloc::lbaToChs(uint64_t sector) const
{
    T_Chs chs = { 0, 0, 0 };
    uint64_t perCylinder = heads * sectorsPerTrack;
    // A zero head count or zero sectors per track gives 0/0/0 instead of dividing by zero.
    if (perCylinder == 0)
        return chs;
    // Example with the same geometry: 2208 gives cylinder 2208/1008 = 2, remainder 192, sector
    // 192%63+1 = 4, head 192/63 = 3. The cylinder is truncated to 16 bits.
    uint64_t inCylinder = sector % perCylinder;
    chs.cylinder = (uint16_t)(sector / perCylinder);
    chs.sector = (uint16_t)(inCylinder % sectorsPerTrack + 1);
    chs.head = (uint8_t)(inCylinder / sectorsPerTrack);
    return chs;
}

// Windows

bool Support_Bloc::setSectorRemap(uint64_t from, uint64_t to, uint64_t count)
{
    // The values are stored before the check. A refused window keeps from and to but a zero count,
    // which turns remapping off. Example: 100 sectors, from 90, count 20 is refused because 20 >
    // 10.
    remapFrom = from;
    remapTo = to;
    remapCount = count;
    // Subtracting keeps a huge count from wrapping round past the test.
    if (from >= sectorCount || count > sectorCount - from || to >= sectorCount ||
        count > sectorCount - to) {
        remapCount = 0;
        return false;
    }
    return true;
}

void Support_Bloc::setWriteWindow(uint64_t first, uint64_t count)
{
    // With a zero count the window admits nothing, so only unrestricted writes pass.
    writeWindowFirst = first;
    writeWindowCount = count;
}

bool Support_Bloc::insideWriteWindow(uint64_t first, uint64_t count) const
{
    if (first < writeWindowFirst || count > writeWindowCount)
        return false;
    // Example: a window at 100 of 50 sectors. first 140, count 10 gives offset 40 and passes;
    // count 11 fails.
    uint64_t offset = first - writeWindowFirst;
    // first + count <= window end, written so that no sum wraps round.
    return offset < writeWindowCount && count <= writeWindowCount - offset;
}

// Transfers

uint32_t Support_Bloc::transferLength(uint64_t first, uint64_t count) const
{
    // Supports that do not retry single sectors get the whole run in one transfer, capped at
    // UINT32_MAX.
    if (!retrySingleSectors())
        return count > UINT32_MAX ? UINT32_MAX : (uint32_t)count;
    uint64_t limit = sectorsPerTransfer(sectorSize);
    if (chsAccess == 1) {
        // Never across the end of a track.
        uint64_t sector = lbaToChs(first).sector;
        // Example: 63 sectors per track, starting at sector 60 with count 10. The transfer is cut
        // to 4 sectors (60 to 63).
        if (sector + count > sectorsPerTrack + 1)
            count = sectorsPerTrack + 1 - sector;
    } else if (count > limit) {
        // A run longer than one transfer ends its pieces on multiples of
        // it: after the first one, each is whole and aligned on the device.
        limit -= first % limit;
    }
    return (uint32_t)(count < limit ? count : limit);
}

bool Support_Bloc::readSectorsChecked(uint64_t first, uint64_t count, void* buffer,
                                      ErrorCallback callback)
{
    bool ok = readInBounds(first, count, static_cast<unsigned char*>(buffer), callback);
    // Held sectors are laid over the buffer even when the read failed.
    if (hold != nullptr)
        overlayHeld(first, count, static_cast<unsigned char*>(buffer));
    return ok;
}

// Bounds first: a range that runs past the end is read up to the end and
// the rest reported; a range that starts past it is only reported.
bool Support_Bloc::readInBounds(uint64_t first, uint64_t count, unsigned char* buffer,
                                ErrorCallback callback)
{
    // Example: 1000 sectors, first 990, count 20. Ten sectors are read and the other ten are
    // reported from sector 1000.
    if (first < sectorCount && count <= sectorCount - first)
        return readRange(first, count, buffer, callback);
    uint64_t remaining = count;
    uint64_t start = first;
    if (first < sectorCount) {
        uint64_t inside = sectorCount - first;
        readRange(first, inside, buffer, callback);
        remaining = count - inside;
        start = sectorCount;
    }
    reportBounds(callback, msgSupportReadPastEnd, remaining, start, sectorCount);
    return false;
}

size_t Support_Bloc::splitAtRemap(uint64_t first, uint64_t count, T_RemapPiece pieces[3]) const
{
    // With no overlap there are no pieces, and the caller transfers the range plainly.
    if (remapCount == 0 || first >= remapFrom + remapCount || remapFrom >= first + count)
        return 0;
    // Example: a window at 100 of 10 sectors mapped to 500, and a read of 95 to 114. The pieces
    // are 95 (5 sectors), 500 (10 sectors) and 110 (5 sectors).
    uint64_t windowEnd = remapFrom + remapCount;
    uint64_t end = first + count;
    size_t n = 0;
    uint64_t sector = first;
    if (sector < remapFrom) {
        pieces[n++] = T_RemapPiece{ sector, remapFrom - sector };
        sector = remapFrom;
    }
    uint64_t overlapEnd = end < windowEnd ? end : windowEnd;
    pieces[n++] = T_RemapPiece{ remapTo + (sector - remapFrom), overlapEnd - sector };
    if (overlapEnd < end)
        pieces[n++] = T_RemapPiece{ overlapEnd, end - overlapEnd };
    return n;
}

template <typename Byte, typename Step>
bool Support_Bloc::acrossRemap(uint64_t first, uint64_t count, Byte* buffer, Step step, bool* ok)
{
    T_RemapPiece pieces[3];
    size_t pieceCount = splitAtRemap(first, count, pieces);
    if (pieceCount == 0)
        return false;
    uint64_t windowCount = remapCount;
    // Remapping is off while the pieces run, so their bounds-checked calls do not split again.
    // Every piece is tried even after one fails, and ok is true only if all succeed.
    remapCount = 0;
    *ok = true;
    for (size_t i = 0; i < pieceCount; ++i) {
        *ok = step(pieces[i].first, pieces[i].count, buffer) && *ok;
        buffer += pieces[i].count * sectorSize;
    }
    remapCount = windowCount;
    return true;
}

bool Support_Bloc::readRange(uint64_t first, uint64_t count, unsigned char* buffer,
                             ErrorCallback callback)
{
    size_t bytesPerSector = sectorSize;
    bool ok = true;
    if (acrossRemap(first, count, buffer,
                    [&](uint64_t at, uint64_t n, unsigned char* piece) {
                        // Each piece goes back through the bounds check, so a remapped target past
                        // the end is reported.
                        return readInBounds(at, n, piece, callback);
                    },
                    &ok))
        return ok;

    while (count > 0) {
        uint32_t n = transferLength(first, count);
        if (!readSectors(first, n, buffer, callback)) {
            ok = false;
            // After a failed transfer, each sector is read alone. Without a callback, the first
            // bad sector stops the read and zeroes the rest of that transfer. With a callback,
            // each bad sector is reported and the loop goes on.
            if (retrySingleSectors()) {
                for (uint32_t i = 0; i < n; ++i) {
                    unsigned char* at = buffer + (size_t)i * bytesPerSector;
                    if (readSectors(first + i, 1, at, callback))
                        continue;
                    if (callback == nullptr) {
                        memset(at, 0, (size_t)(n - i) * bytesPerSector);
                        return false;
                    }
                    reportSector(callback, msgSupportReadError, this, first + i);
                }
            }
        }
        first += n;
        count -= n;
        buffer += (size_t)n * bytesPerSector;
    }
    return ok;
}

bool Support_Bloc::writeSectorsChecked(uint64_t first, uint64_t count, const void* buffer,
                                       ErrorCallback callback, bool unrestricted)
{
    // The write may change the filesystem's label.
    dropVolumeLabel();
    // unrestricted bypasses only the write window, never write protection.
    if (!isWritable() || (!unrestricted && !insideWriteWindow(first, count))) {
        if (callback != nullptr)
            callback(messageText(msgSupportWriteProtected));
        return false;
    }
    return writeInBounds(first, count, static_cast<const unsigned char*>(buffer), callback);
}

bool Support_Bloc::writeInBounds(uint64_t first, uint64_t count, const unsigned char* buffer,
                                 ErrorCallback callback)
{
    if (first < sectorCount && count <= sectorCount - first)
        return writeRange(first, count, buffer, callback);
    uint64_t remaining = count;
    uint64_t start = first;
    if (first < sectorCount) {
        uint64_t inside = sectorCount - first;
        writeRange(first, inside, buffer, callback);
        remaining = count - inside;
        start = sectorCount;
    }
    reportBounds(callback, msgSupportWritePastEnd, remaining, start, sectorCount);
    return false;
}

bool Support_Bloc::writeRange(uint64_t first, uint64_t count, const unsigned char* buffer,
                              ErrorCallback callback)
{
    size_t bytesPerSector = sectorSize;
    bool ok = true;
    if (acrossRemap(first, count, buffer,
                    [&](uint64_t at, uint64_t n, const unsigned char* piece) {
                        return writeInBounds(at, n, piece, callback);
                    },
                    &ok))
        return ok;

    // Unlike a read, a failed write always goes on: every sector that can
    // be written is, and each one that cannot is reported, until the
    // destination looks dead (deadDestinationText).
    writtenTo = true;
    while (count > 0) {
        uint32_t n = transferLength(first, count);
        // errno is cleared so the code left by a failing writeSectors is the one recorded; it
        // stays 0 if none was set.
        errno = 0;
        if (writeSectors(first, n, buffer, callback)) {
            countWriteOutcome(first, n, false, 0, callback);
        } else {
            ok = false;
            int code = errno;
            // Once writes look dead, whole transfers are counted as failed without retrying each
            // sector.
            if (retrySingleSectors() && !writesLookDead()) {
                for (uint32_t i = 0; i < n; ++i) {
                    const unsigned char* at = buffer + (size_t)i * bytesPerSector;
                    errno = 0;
                    bool written = writeSectors(first + i, 1, at, callback);
                    countWriteOutcome(first + i, 1, !written, errno, callback);
                    // countWriteOutcome has already raised failedWriteCount, so only the first
                    // kWarnedFailuresInRow failures of a run are reported one by one.
                    if (!written && callback != nullptr && failedWriteCount <= kWarnedFailuresInRow)
                        reportSector(callback, msgSupportWriteError, this, first + i);
                }
            } else {
                countWriteOutcome(first, n, true, code, callback);
            }
        }
        first += n;
        count -= n;
        buffer += (size_t)n * bytesPerSector;
    }
    return ok;
}

void Support_Bloc::countWriteOutcome(uint64_t first, uint64_t count, bool failed, int code,
                                     ErrorCallback callback)
{
    if (failed) {
        // The first failure of a run records its sector and error code; later ones only lengthen
        // the run.
        if (failedWriteCount == 0) {
            failedWriteFirst = first;
            failedWriteCode = code;
        }
        failedWriteCount += count;
        return;
    }
    // A destination that came back: the sectors not warned one by one are
    // told at once.
    if (failedWriteCount > kWarnedFailuresInRow && callback != nullptr) {
        char* address = sectorAddressText(failedWriteFirst + kWarnedFailuresInRow);
        char* text = formatAllocated(messageText(msgSupportWriteErrorRun),
                                     (unsigned long long)(failedWriteCount - kWarnedFailuresInRow),
                                     address);
        callback(text);
        free(text);
        free(address);
    }
    // Any success ends the run, so a destination looks dead only after failures in a row.
    failedWriteCount = 0;
}

bool Support_Bloc::writesLookDead() const
{
    // The measure is failed sectors times bytes per sector. A zero sector size never looks dead.
    return sectorSize != 0 && failedWriteCount * sectorSize >= kDeadWriteBytes;
}

char* Support_Bloc::deadDestinationText() const
{
    if (!writesLookDead())
        return nullptr;
    char* address = sectorAddressText(failedWriteFirst);
    char* text = formatAllocated(messageText(msgSupportDeadDestination), address,
                                 ioErrorText(failedWriteCode != 0 ? failedWriteCode : EIO));
    free(address);
    return text;
}

bool Support_Bloc::writeSectorsAndNotify(uint64_t first, uint64_t count, const void* buffer,
                                         ErrorCallback callback)
{
    bool ok;
    // While a hold is active on a writable support, writes go around it. Otherwise an opened
    // support writes outside the write window.
    if (hold != nullptr && isWritable())
        ok = writeAroundHold(first, count, static_cast<const unsigned char*>(buffer), callback);
    else
        ok = writeSectorsChecked(first, count, buffer, callback, opened);
    // The notification is sent whether or not the write succeeded.
    IO_Wrapper::notifyModification();
    return ok;
}

// Volume label

void Support_Bloc::dropVolumeLabel()
{
    free(volumeLabel);
    volumeLabel = nullptr;
    // Clearing the flag makes the next getVolumeLabel ask the driver again.
    labelLookedUp = false;
}

void Support_Bloc::markHostDriveLetters(Support_Bloc* support)
{
    systemMountPathForm()->markHostDriveLetters(support);
}
