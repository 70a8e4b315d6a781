// NTFS_Fichier.cpp -- NTFS files and their data streams.
#include "filesystems/ntfs/NTFS_Fichier.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// write() caps growth at this value so that position can never wrap; a file already positioned
// here cannot take any more bytes.
const uint64_t kLargestPosition = UINT64_MAX;

// This is a range test on the numeric order of the open modes, from kOpenRewrite to kOpenCreate
// inclusive; writeInPlace needs it before it overwrites existing bytes.
bool mayRewrite(unsigned mode)
{
    return mode >= kOpenRewrite && mode <= kOpenCreate;
}

// This is a range test from kOpenAppend to kOpenCreate inclusive; write and truncate need it
// because both change the stream's size.
bool mayGrow(unsigned mode)
{
    return mode >= kOpenAppend && mode <= kOpenCreate;
}

}  // namespace

// A new file starts at position 0 on the unnamed stream, because a null streamName with 0 bytes
// selects it.
NTFS_Fichier::NTFS_Fichier(NTFS_MFT* record_, unsigned openMode_)
    : Fichier_Driver(record_->driver, openMode_), record(record_), position(0),
      streamName(nullptr), streamNameBytes(0)
{
}

// release() deletes the record, so the record pointer must not be used after this.
NTFS_Fichier::~NTFS_Fichier()
{
    record->release();
    free(streamName);
}

NTFS_Driver* NTFS_Fichier::ntfsDriver() const
{
    return static_cast<NTFS_Driver*>(getDriver());
}

uint64_t NTFS_Fichier::read(void* buffer, size_t length)
{
    if (failIfClosed())
        return 0;
    // The error is cleared before the zero-length test, so a read of 0 bytes returns 0 and leaves
    // no stale error.
    driver->clearError();
    if (length == 0)
        return 0;
    size_t got = record->readAttribute(kAttrData, streamName, size_t(streamNameBytes), position,
                                       length, buffer);
    // Position advances only by what was actually read, so a short read near the end leaves
    // position at the end of the data that came back.
    position += got;
    return got;
}

// This method overwrites existing bytes of the selected stream and never grows it.
uint64_t NTFS_Fichier::writeInPlace(const void* data, size_t length)
{
    if (failIfClosed())
        return 0;
    NTFS_Driver* d = ntfsDriver();
    d->clearError();
    if (!mayRewrite(openMode)) {
        d->setError(kIoInvalidOpenMode);
        return 0;
    }
    if (length == 0)
        return 0;
    ++operationDepth;
    d->startModification();
    size_t written = record->writeAttributeInPlace(kAttrData, streamName,
                                                   size_t(streamNameBytes), position, length, data);
    // A nonzero write changes the record's times or data, so entryDirty makes the next flush write
    // the record back.
    if (written != 0) {
        position += written;
        entryDirty = true;
    }
    // A short write that the record did not explain is reported as kIoModifyAfterEnd; for example,
    // 10 bytes at position 95 of a 100-byte stream write 5 and set this error.
    if (written < length && d->errorCode == 0)
        d->setError(kIoModifyAfterEnd);
    --operationDepth;
    return written;
}

uint64_t NTFS_Fichier::write(const void* data, size_t length)
{
    if (failIfClosed())
        return 0;
    NTFS_Driver* d = ntfsDriver();
    d->clearError();
    if (!mayGrow(openMode)) {
        d->setError(kIoInvalidOpenMode);
        return 0;
    }
    if (length == 0)
        return 0;
    // When the whole range lies inside the current size, no growth is needed; with size 100 and
    // position 40, a length of 60 goes in place and a length of 61 grows the stream.
    uint64_t size = getSize();
    if (size >= position && size - position >= length)
        return writeInPlace(data, length);
    // At the largest position not even one byte fits, so the call fails with EFBIG before anything
    // is written.
    if (position == kLargestPosition) {
        d->setError(EFBIG);
        return 0;
    }
    size_t wanted = length;
    bool cut = false;
    // The length is clamped so that position plus length stays within uint64_t; at position
    // UINT64_MAX-3 a 10-byte write becomes 3 bytes, with EFBIG reported afterwards.
    if (wanted > kLargestPosition - position) {
        wanted = size_t(kLargestPosition - position);
        cut = true;
    }
    ++operationDepth;
    d->startModification();
    size_t written = record->writeAttribute(kAttrData, streamName, size_t(streamNameBytes),
                                            position, wanted, data);
    if (written != 0) {
        position += written;
        entryDirty = true;
    }
    // This only fills in an error the record left unset: a clamped write reports EFBIG, and any
    // other short write reports ENOSPC.
    if (d->errorCode == 0 && (cut || written < wanted))
        d->setError(cut ? EFBIG : ENOSPC);
    --operationDepth;
    return written;
}

bool NTFS_Fichier::seek(uint64_t wanted)
{
    if (failIfClosed())
        return false;
    driver->clearError();
    // Seeking to exactly the size is allowed, since that is where appending starts; beyond it the
    // call fails and position is left unchanged.
    if (wanted > getSize()) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    position = wanted;
    return true;
}

// The base flush runs first; the record is written only when something marked it dirty.
bool NTFS_Fichier::flush()
{
    if (!Fichier_Driver::flush())
        return false;
    if (!entryDirty)
        return true;
    NTFS_Driver* d = ntfsDriver();
    // On failure entryDirty stays set, so a later flush tries to write the record again.
    if (!record->write()) {
        d->markModified();
        return false;
    }
    entryDirty = false;
    return true;
}

bool NTFS_Fichier::truncate()
{
    if (failIfClosed())
        return false;
    NTFS_Driver* d = ntfsDriver();
    d->clearError();
    if (!mayGrow(openMode)) {
        d->setError(kIoInvalidOpenMode);
        return false;
    }
    // Position is reset before the truncation is attempted, so it is 0 even if the call fails.
    position = 0;
    ++operationDepth;
    d->startModification();
    bool ok = record->truncateAttribute(kAttrData, streamName, size_t(streamNameBytes));
    if (ok) {
        // A truncation that reports success but still leaves data is turned into
        // kNtfsEntrySizeMismatch.
        if (getSize() == 0) {
            entryDirty = true;
        } else {
            d->setError(kNtfsEntrySizeMismatch);
            ok = false;
        }
    }
    --operationDepth;
    return ok;
}

uint64_t NTFS_Fichier::getSize()
{
    if (failIfClosed())
        return 0;
    // A missing stream gives 0 with no not-found error, because getAttributeSize looks the stream
    // up with needed set to false.
    return record->getAttributeSize(kAttrData, streamName, size_t(streamNameBytes));
}

uint64_t NTFS_Fichier::getPosition()
{
    if (failIfClosed())
        return 0;
    return position;
}

uint64_t NTFS_Fichier::getStreamCount()
{
    if (failIfClosed())
        return 0;
    driver->clearError();
    // The names are distinct, so a stream whose data is split across several attributes counts
    // once; a null list counts 0.
    NTFS_MFT::T_NameList* names = record->getAttributeNames(kAttrData);
    uint64_t count = names != nullptr ? names->getSize() : 0;
    delete names;
    return count;
}

// This does not check that the file is open, so each caller checks that first.
bool NTFS_Fichier::streamAt(uint64_t index, const unsigned char** name, size_t* nameBytes)
{
    NTFS_MFT::T_NameList* names = record->getAttributeNames(kAttrData);
    // A UTF-16 name must have an even byte count; an odd count is treated like a bad index.
    bool ok = names != nullptr && index < names->getSize() &&
              (*names)[size_t(index)].nameBytes % 2 == 0;
    if (ok) {
        *name = (*names)[size_t(index)].name;
        *nameBytes = size_t((*names)[size_t(index)].nameBytes);
    } else {
        driver->errorCode = EINVAL;
    }
    delete names;
    return ok;
}

char* NTFS_Fichier::getStreamName(uint64_t index)
{
    if (failIfClosed())
        return nullptr;
    driver->clearError();
    const unsigned char* name = nullptr;
    size_t nameBytes = 0;
    // The unnamed stream has no name to return, so it gives null.
    if (!streamAt(index, &name, &nameBytes) || nameBytes == 0)
        return nullptr;
    // The bytes are little-endian UTF-16, so 10 bytes give 5 units, each read with readLe16
    // whatever the host's byte order.
    size_t count = nameBytes / 2;
    uint16_t* units = static_cast<uint16_t*>(allocMemory(count * sizeof(uint16_t)));
    for (size_t i = 0; i < count; ++i)
        units[i] = readLe16(name + 2 * i);
    // The caller owns the escaped string.
    size_t size = escapedNameUtf16Size(count);
    char* escaped = static_cast<char*>(allocMemory(size));
    escapeNameUtf16(units, count, false, false, escaped, size);
    free(units);
    return escaped;
}

uint64_t NTFS_Fichier::getStreamSize(uint64_t index)
{
    if (failIfClosed())
        return 0;
    driver->clearError();
    const unsigned char* name = nullptr;
    size_t nameBytes = 0;
    if (!streamAt(index, &name, &nameBytes))
        return 0;
    // The size is looked up by the stream's name, so all pieces of a split stream answer through
    // one attribute.
    return record->getAttributeSize(kAttrData, name, nameBytes);
}

// The selection changes only when the stream exists; the new stream is
// then placed by the open mode, as a fresh open would place it.
bool NTFS_Fichier::selectStream(const char* name)
{
    if (failIfClosed())
        return false;
    NTFS_Driver* d = ntfsDriver();
    d->clearError();
    unsigned char* wanted = nullptr;
    size_t wantedBytes = 0;
    // A null or empty name selects the unnamed stream, and so does a name that unescapes to zero
    // units.
    if (name != nullptr && name[0] != '\0') {
        size_t length = strlen(name);
        // The buffer holds one unit per input character.
        uint16_t* units = static_cast<uint16_t*>(allocMemory(length * sizeof(uint16_t)));
        size_t count = 0;
        unescapeNameUtf16(name, units, &count, nullptr);
        if (count != 0) {
            wantedBytes = 2 * count;
            wanted = static_cast<unsigned char*>(allocMemory(wantedBytes));
            for (size_t i = 0; i < count; ++i)
                writeLe16(wanted + 2 * i, units[i]);
        }
        free(units);
    }
    // The lookup happens before streamName is replaced, so a missing stream leaves the old
    // selection and position untouched; only the new name buffer is freed.
    if (record->findAttribute(kAttrData, wanted, wantedBytes) == nullptr) {
        free(wanted);
        d->setError(kIoNoSuchStream);
        return false;
    }
    free(streamName);
    streamName = wanted;
    streamNameBytes = wantedBytes;
    // Emptying modes truncate the new stream, append mode goes to its end, and every other mode
    // starts at 0.
    if (openMode == kOpenEmpty || openMode == kOpenCreate)
        return truncate();
    if (openMode == kOpenAppend)
        return seek(getSize());
    return seek(0);
}

bool NTFS_Fichier::setDosAttributes(const IO_FileRights* rights)
{
    if (failIfClosed())
        return false;
    driver->clearError();
    if (!record->setDosAttributes(rights))
        return false;
    // The new DOS bits live in the record, so they reach the disk only when the next flush writes
    // it.
    entryDirty = true;
    return true;
}
