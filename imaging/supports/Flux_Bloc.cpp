// Flux_Bloc.cpp -- the sector stream: whole sectors in order, the block
// header produced and consumed in pieces, descriptions for the windows.
// The body sits with the supports it drives; the supports themselves see
// only the class, from the stream layer below.
#include "imaging/supports/Flux_Bloc.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "foundation/Options.h"
#include "foundation/StringArray.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/backup/OptionsFluxOctet.h"
#include "imaging/backup/TextKinds.h"
#include "imaging/io/DriverManager.h"
#include "imaging/streams/BlockHeader.h"
#include "imaging/streams/OptionsFluxBloc.h"
#include "imaging/streams/Sector2StreamOffset.h"
#include "imaging/streams/StreamHelpTexts.h"
#include "imaging/streams/StreamMessages.h"
#include "imaging/supports/SupportMessages.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// True only when an OptionsFluxOctet object exists and its no-CRC setting is on; without that
// object a header CRC mismatch always goes to the fatal handler in reportBadHeaderCrc.
bool noCrcOption()
{
    OptionsFluxOctet* options = optionsAs<OptionsFluxOctet>();
    return options != nullptr && options->getNoCrc();
}

}  // namespace

Flux_Bloc::Flux_Bloc(Support_Bloc* support, int filesystemType, bool reading,
                     bool sameDescription)
    : Flux(kKindSectors), support(nullptr), sectorsDone(0), sizeOverride(0),
      positionOverride(0), filesystemType(filesystemType), sectorMap(nullptr),
      reading(reading), sameDescription(sameDescription), swapDirectory(nullptr),
      headerBytesDone(0), flags(0), holding(false)
{
    // The header buffer starts zeroed; writeBlockHeader fills it only on its first call of a pass,
    // and readBlockHeader fills it piece by piece.
    memset(blockHeader, 0, sizeof(blockHeader));
    // With a null support no use is taken and support stays null: sectorSizeBytes then gives 0 and
    // the destructor releases nothing.
    if (support != nullptr)
        this->support = support->acquire(accessFlags());
}

// Counters and header bytes are copied so the copy carries on at the same point, but holding
// starts false: sectors held by the original are released only by the original. swapDirectory is
// duplicated so each stream frees its own, while sectorMap is shared and owned by neither.
Flux_Bloc::Flux_Bloc(const Flux_Bloc& other)
    : Flux(other), support(nullptr), sectorsDone(other.sectorsDone),
      sizeOverride(other.sizeOverride), positionOverride(other.positionOverride),
      filesystemType(other.filesystemType), sectorMap(other.sectorMap),
      reading(other.reading), sameDescription(other.sameDescription),
      swapDirectory(duplicateString(other.swapDirectory)),
      headerBytesDone(other.headerBytesDone), flags(other.flags), holding(false)
{
    memcpy(blockHeader, other.blockHeader, sizeof(blockHeader));
    // Each copy takes its own use, so the two destructors release one use each.
    if (other.support != nullptr)
        support = other.support->acquire(accessFlags());
}

Flux_Bloc::~Flux_Bloc()
{
    // A pass that never reached its end leaves its zeros: later uses of
    // the support in this run must not see the held sectors either.
    if (holding && support != nullptr)
        free(support->releaseHeldSectors(false));
    // The use is given back only after the held sectors are released, while support is still
    // valid.
    if (support != nullptr)
        support->release(accessFlags());
    support = nullptr;
    // swapDirectory is owned, whether it came from the copy constructor or setSwapDirectory, and
    // may be null.
    free(swapDirectory);
}

unsigned Flux_Bloc::accessFlags() const
{
    // filesystemType and reading do not change after construction, so the flags passed to release
    // in the destructor match those passed to acquire.
    return streamAccessFlags(filesystemType, reading);
}

const StringArray& Flux_Bloc::emptyNames()
{
    // Made on first use and never destroyed: exit functions may still ask.
    static const StringArray* empty = new StringArray();
    // Every caller gets the same object, so the reference that getSupportNames returns stays valid
    // for the whole run.
    return *empty;
}

uint64_t Flux_Bloc::sectorSizeBytes() const
{
    // Without a support the sector size is 0, and read and write then move only block header
    // bytes.
    return support != nullptr ? support->getSectorSize() : 0;
}

// Descriptions

char* Flux_Bloc::getDescription(int kind)
{
    // Kinds 0, 1, 3, 5, 13 and 17 each give a newly allocated text that the caller frees; any
    // other kind gives null.
    switch (kind) {
    case 0:
        return support->getText(kTextListTitle);
    case 1: {
        StreamMessage id;
        // Both bits together are tested first so that the combined message wins; with neither bit
        // set, a non-zero filesystemType such as 3 picks the occupied-sectors text and type 0 the
        // all-sectors text.
        if ((flags & (kFlagOnItself | kFlagWithoutSwap)) == (kFlagOnItself | kFlagWithoutSwap))
            id = msgFluxOnItselfWithoutSwap;
        else if ((flags & kFlagWithoutSwap) != 0)
            id = msgFluxOccupiedWithoutSwap;
        else if ((flags & kFlagOnItself) != 0)
            id = msgFluxOnItself;
        else if (filesystemType != 0)
            id = msgFluxOccupiedSectors;
        else
            id = msgFluxAllSectors;
        return duplicateString(messageText(id));
    }
    case 3: {
        char* identification = support->getText(kTextIdentification);
        char* size = sizeText(getSectorCount() * sectorSizeBytes(), true, false);
        char* label = support->getText(kTextVolumeLabel);
        // A missing identification falls back to a message and a missing label to an empty string;
        // the marker is 'X' for sameDescription, else a space. For example, 2048 sectors of 512
        // bytes hand 1048576 bytes to sizeText.
        char* row = formatAllocated(messageText(msgSupportChoiceLine),
                                    identification != nullptr
                                        ? identification
                                        : messageText(msgSupportNoIdentification),
                                    sameDescription ? 'X' : ' ', size,
                                    label != nullptr ? label : "");
        free(identification);
        free(size);
        free(label);
        return row;
    }
    case 5:
        return support->getText(kTextDescription);
    case 13: {
        char* comment = support->getTextOrEmpty(14);
        char* label = support->getText(kTextVolumeLabel);
        // The label is appended to the support's comment only when one exists; appendString grows
        // comment in place.
        if (label != nullptr) {
            char* named = formatAllocated(messageText(msgFluxSupportNamed), label);
            appendString(&comment, named);
            free(named);
            free(label);
        }
        return comment;
    }
    case 17:
        return duplicateString(messageText(helpFluxSwapDirectory));
    default:
        return nullptr;
    }
}

uint64_t Flux_Bloc::getSize()
{
    // Once readBlockHeader has accepted a header, the size that header declares wins; otherwise,
    // for example, 1000 sectors of 512 bytes plus the 16-byte header give 512016.
    if (sizeOverride != 0)
        return sizeOverride;
    return getSectorCount() * sectorSizeBytes() + getBlockHeaderSize();
}

uint64_t Flux_Bloc::getPosition()
{
    if (positionOverride != 0)
        return positionOverride;
    // Only whole sectors and header bytes count: 10 sectors of 512 after the full header give
    // 5136.
    return sectorsDone * sectorSizeBytes() + headerBytesDone;
}

const char* Flux_Bloc::checkFileCreation(const char* path, int purpose)
{
    // Saving onto itself: the backup files are meant to go on the element.
    if (purpose == 0 && (flags & kFlagOnItself) != 0)
        return nullptr;
    // Any other purpose, or a stream not saved onto itself, is left to the support's own check;
    // this method also returns null when files are allowed.
    return support->checkFileCreation(path);
}

const char* Flux_Bloc::checkRestoreFiles(const StringArray& names)
{
    return support->checkRestoreFileLocations(names);
}

void Flux_Bloc::fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record)
{
    // The support writes its description first; the stream then sets the filesystem type and the
    // option byte from its own flags. The limits record is optional.
    support->fillHeaderDescription(header);
    header->filesystemType = (uint8_t)filesystemType;
    header->filesystemOption = flags;
    if (record != nullptr) {
        record->minimumSize = getMinimumRestoreSize();
        record->maximumSize = getMaximumRestoreSize();
    }
}

void Flux_Bloc::applyOptions()
{
    support->applyOptions();
    OptionsFluxBloc* options = optionsAs<OptionsFluxBloc>();
    // Without an OptionsFluxBloc object only the support's options are applied; the filesystem
    // setting gets bits 0 and 1 only, never the block header bit.
    if (options == nullptr)
        return;
    options->setFilesystem(filesystemType, flags & (kFlagOnItself | kFlagWithoutSwap));
    options->setOnItself((flags & kFlagOnItself) != 0);
    options->setWithoutSwap((flags & kFlagWithoutSwap) != 0, swapDirectory);
}

// Passes

void Flux_Bloc::startRead()
{
    // The counters are reset before the direction check, so a repeated pass starts again at sector
    // 0 and header byte 0.
    sectorsDone = 0;
    headerBytesDone = 0;
    if (!reading)
        fatalError(messageText(msgSupportNotInitialized), kFatalCallTree, 1);
}

void Flux_Bloc::startWrite()
{
    sectorsDone = 0;
    headerBytesDone = 0;
    if (reading)
        fatalError(messageText(msgSupportNotInitialized), kFatalCallTree, 1);
    // findDriverOfSupport returns an index below getDriverCount only when some driver is using
    // this support, and a write then stops the run.
    if (DriverManager::findDriverOfSupport(support) < DriverManager::getDriverCount())
        callFonctionErreurFatale(messageText(msgFluxDriverInUse), 0);
    Support_Bloc::markHostDriveLetters(support);
    // Sectors left held by an earlier pass that never ended are dropped unwritten (false) before
    // this pass holds its own.
    if (holding)
        free(support->releaseHeldSectors(false));
    holding = false;
    holdRecognitionSectors();
}

void Flux_Bloc::holdRecognitionSectors()
{
    // Sector 0 is always requested; the two disk identity kinds add sector 1. holdSector still
    // skips read, mapping and on-itself streams.
    holdSector(0);
    uint32_t kind = support->getIdentity().kind;
    if (kind == Support_Bloc::kIdentityDisk || kind == Support_Bloc::kIdentityDiskRawFile)
        holdSector(1);
}

void Flux_Bloc::holdSector(uint64_t sector)
{
    // holding is set only when a hold is actually requested, so endWrite and the destructor
    // release only what this stream took.
    if (reading || sectorMap != nullptr || (flags & kFlagOnItself) != 0)
        return;
    support->holdSector(sector, false);
    holding = true;
}

void Flux_Bloc::holdCopySector(uint64_t sector)
{
    if (reading || sectorMap != nullptr || (flags & kFlagOnItself) != 0)
        return;
    // true marks the sector as a copy; otherwise this is the same as holdSector.
    support->holdSector(sector, true);
    holding = true;
}

uint64_t Flux_Bloc::getBlockHeaderSize() const
{
    return (flags & kFlagBlockHeader) != 0 ? kBlockHeaderBytes : 0;
}

uint64_t Flux_Bloc::writeBlockHeader(void* buffer, size_t capacity)
{
    // A stream without the header flag, a header already given in full, or an empty buffer gives 0
    // bytes.
    if ((flags & kFlagBlockHeader) == 0 || headerBytesDone >= kBlockHeaderBytes || capacity == 0)
        return 0;
    // The header is built once, on the first piece, from getSize(). With a capacity of 10 the
    // calls give 10 bytes, then 6, then 0.
    if (headerBytesDone == 0)
        fillBlockHeader(blockHeader, getSize());
    size_t n = (size_t)(kBlockHeaderBytes - headerBytesDone);
    if (n > capacity)
        n = capacity;
    memcpy(buffer, blockHeader + headerBytesDone, n);
    headerBytesDone += n;
    return n;
}

uint64_t Flux_Bloc::readBlockHeader(const void* data, size_t length)
{
    // Bytes are taken only up to the header's 16th byte. Pieces of 7 and 9 bytes return 7 and then
    // 9, and only the second call checks the header.
    if ((flags & kFlagBlockHeader) == 0 || headerBytesDone >= kBlockHeaderBytes || length == 0)
        return 0;
    size_t n = (size_t)(kBlockHeaderBytes - headerBytesDone);
    if (n > length)
        n = length;
    memcpy(blockHeader + headerBytesDone, data, n);
    headerBytesDone += n;
    if (headerBytesDone < kBlockHeaderBytes)
        return n;

    uint64_t streamSize = 0;
    int code = checkBlockHeader(blockHeader, &streamSize);
    // A bad CRC may be let through by the no-CRC option; any other code other than OK goes to the
    // fatal handler.
    if (code == EnTete::kHeaderBadCrc)
        reportBadHeaderCrc();
    else if (code != EnTete::kHeaderOk)
        callFonctionErreurFatale(headerErrorText(code), 0);
    // A declared size of 0 leaves getSize computing the size itself.
    sizeOverride = streamSize;
    // With a sector map, the first 16 bytes of the stream are marked so that no sector is mapped
    // to them.
    if (sectorMap != nullptr)
        sectorMap->addZoneToIgnore(0, kBlockHeaderBytes);
    return n;
}

uint64_t Flux_Bloc::writeThroughOpening(const void* data, size_t length, uint64_t* position)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    uint64_t used = readBlockHeader(in, length);
    // Without the header flag getBlockHeaderSize is 0, so this holds at once and the leading
    // records take the data from the start.
    if (headerBytesDone >= getBlockHeaderSize()) {
        if (!leadingRecordsWhole() && used < length)
            used += readLeadingRecords(in + used, (size_t)(length - used));
        if (leadingRecordsWhole())
            used = writeData(in, length, used);
    }
    *position += used;
    return used;
}

bool Flux_Bloc::leadingRecordsWhole() const
{
    // The base has no leading records, so writeThroughOpening goes straight to writeData.
    return true;
}

uint64_t Flux_Bloc::readLeadingRecords(const unsigned char*, size_t)
{
    return 0;
}

uint64_t Flux_Bloc::writeData(const unsigned char*, size_t, uint64_t used)
{
    // used comes back unchanged, so in the base only header bytes count as taken.
    return used;
}

void Flux_Bloc::checkHeaderCrc(uint32_t stored, uint32_t computed)
{
    if (stored != computed)
        reportBadHeaderCrc();
}

void Flux_Bloc::reportBadHeaderCrc()
{
    // Without the no-CRC option the mismatch goes to the fatal handler; with it, the mismatch
    // reaches errorCallback when one is set.
    if (!noCrcOption())
        callFonctionErreurFatale(messageText(msgFluxBlockHeaderBadCrc), 0);
    if (errorCallback != nullptr)
        errorCallback(messageText(msgFluxBlockHeaderBadCrc));
}

uint64_t Flux_Bloc::read(void* buffer, size_t capacity)
{
    uint64_t n = writeBlockHeader(buffer, capacity);
    uint64_t sectorSize = sectorSizeBytes();
    if (sectorSize == 0)
        return n;
    // Only whole sectors fit: with a capacity of 4096 after the 16 header bytes, 4080 / 512 gives
    // 7 sectors, and 3600 bytes are returned.
    uint64_t count = (capacity - n) / sectorSize;
    if (count > UINT32_MAX)
        count = UINT32_MAX;
    // Because count never exceeds left, sectorsDone never passes getSectorCount; at the end only
    // header bytes, or 0, are returned, which ends the pass.
    uint64_t left = getSectorCount() - sectorsDone;
    if (count > left)
        count = left;
    if (count > 0) {
        support->readSectorsChecked(sectorsDone, count, static_cast<char*>(buffer) + n,
                                    errorCallback);
        // A failed sector has been reported; it counts as done so that
        // the save goes on and ends with a warning.
        sectorsDone += count;
        n += count * sectorSize;
    }
    return n;
}

uint64_t Flux_Bloc::write(const void* data, size_t length)
{
    uint64_t n = readBlockHeader(data, length);
    uint64_t sectorSize = sectorSizeBytes();
    if (sectorSize == 0)
        return n;
    // With a length of 1040 after the header and 512-byte sectors, 2 sectors are taken; the 16
    // bytes left over are offered again with the next data.
    uint64_t count = (length - n) / sectorSize;
    if (count > UINT32_MAX)
        count = UINT32_MAX;
    uint64_t left = getSectorCount() - sectorsDone;
    if (count > left)
        count = left;
    if (count > 0) {
        // A mapping pass writes nothing, yet its sectors still count as done so that the count
        // check at the end holds.
        if (sectorMap == nullptr) {
            support->writeSectorsAndNotify(sectorsDone, count,
                                           static_cast<const char*>(data) + n, errorCallback);
            // A destination that takes nothing ends the run now, not after
            // a warning per sector of the whole element.
            char* dead = support->deadDestinationText();
            if (dead != nullptr)
                callFonctionErreurFatale(dead, 0);
        }
        sectorsDone += count;
        n += count * sectorSize;
    }
    return n;
}

char* Flux_Bloc::checkSectorCount()
{
    uint64_t declared = getSectorCount();
    if (sectorsDone == declared)
        return nullptr;
    // For example, 1000 done against 1024 declared gives a text carrying both numbers, which the
    // caller frees.
    return formatAllocated(messageText(msgFluxSectorCountDiffers),
                           (unsigned long long)sectorsDone, (unsigned long long)declared);
}

char* Flux_Bloc::endRead()
{
    // A read pass holds no sectors, so only the count is checked.
    return checkSectorCount();
}

// The block header's size against the bytes the stream took: every
// action that reads a backup ends its stream here (the check, the restore,
// the exploration's mapping), so a set gets the same verdict from each.
// Fatal, before the held sectors go out: a destination never looks whole
// after a stream whose length its own header contradicts.
void Flux_Bloc::checkDataLength()
{
    // The check runs only for a stream whose block header arrived in full. Position includes the
    // header bytes, so 1000 sectors of 512 bytes match a declared size of 512016.
    if ((flags & kFlagBlockHeader) == 0 || headerBytesDone < kBlockHeaderBytes)
        return;
    uint64_t taken = getPosition();
    if (taken == sizeOverride)
        return;
    callFonctionErreurFatale(formatAllocated(messageText(msgFluxDataLength),
                                             (unsigned long long)taken,
                                             (unsigned long long)sizeOverride),
                             0);
}

char* Flux_Bloc::endWrite()
{
    // Both always run: complete ends the support's operation whatever the
    // count says.
    char* countText = checkSectorCount();
    // The length is checked only when the count matched; on a count mismatch the count text is
    // returned instead.
    if (countText == nullptr)
        checkDataLength();
    if (holding) {
        holding = false;
        // The element cannot be left looking whole when its last sectors
        // did not reach the medium.
        char* holdText = support->releaseHeldSectors(countText == nullptr);
        if (holdText != nullptr)
            callFonctionErreurFatale(holdText, 0);
    }
    char* completeText = support->complete();
    if (countText != nullptr) {
        // complete has run all the same; its text is dropped in favour of the count text.
        free(completeText);
        return countText;
    }
    // The last sync failing is the held sectors' failure too: the element
    // is not on the medium, and the run stops the same way.
    if (completeText != nullptr)
        callFonctionErreurFatale(completeText, 0);
    return nullptr;
}

// The operations that sector streams add

Flux_Bloc* Flux_Bloc::clone()
{
    // The copy constructor takes a new use of the support and starts with holding false.
    return new Flux_Bloc(*this);
}

uint64_t Flux_Bloc::getSectorCount()
{
    // Subclasses may narrow this count, and read, write and checkSectorCount all follow the
    // narrowed value.
    return support->getSectorCount();
}

const StringArray& Flux_Bloc::getSupportNames()
{
    return support->getNames();
}

bool Flux_Bloc::canSaveOnItself()
{
    // The base stream refuses saving onto itself and leaving out swap.
    return false;
}

bool Flux_Bloc::canLeaveOutSwap()
{
    return false;
}

bool Flux_Bloc::allowsSaveOnItself()
{
    return false;
}

void Flux_Bloc::setSectorMap(Sector2StreamOffset* map)
{
    // The map is not owned; null detaches it, and holdSector then holds again on a write pass.
    sectorMap = map;
}

void Flux_Bloc::endMapping()
{
}

uint64_t Flux_Bloc::getMinimumRestoreSize()
{
    // The base stream sets no limits; fillHeader copies both values of 0 into the record.
    return 0;
}

uint64_t Flux_Bloc::getMaximumRestoreSize()
{
    return 0;
}

void Flux_Bloc::setSwapDirectory(const char* name)
{
    // Passing back the stream's own string would otherwise free it before the copy is made; the
    // new string is duplicated before the old one is freed.
    if (name == swapDirectory)
        return;
    char* old = swapDirectory;
    swapDirectory = duplicateString(name);
    free(old);
}
