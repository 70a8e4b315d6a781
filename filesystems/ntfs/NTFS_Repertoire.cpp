// NTFS_Repertoire.cpp -- NTFS directories: opening, listing, lookup, entry
// updates, DOS attributes and writing the index root back.
#include "filesystems/ntfs/NTFS_Repertoire.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/ntfs/NTFS_Attribut.h"
#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NTFS_Fichier.h"
#include "filesystems/ntfs/NTFS_MFT.h"
#include "filesystems/ntfs/NTFS_RepertoireNonResident.h"
#include "filesystems/ntfs/NtfsAttributeTypes.h"
#include "filesystems/ntfs/NtfsCodes.h"
#include "filesystems/ntfs/NtfsTime.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/NameCompare.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/LittleEndian.h"

// The UTF-16LE bytes of the index name. They are always passed with sizeof, which is 8, as
// nameBytes.
const unsigned char kIndexNameI30[8] = { '$', 0, 'I', 0, '3', 0, '0', 0 };

namespace {

const uint32_t kAttrIndexRoot = 0x90;
// The index header starts 16 bytes into the root value, and the entries offset is counted from
// there. A value under 32 bytes is rejected before offsets 16, 20, 24 or 28 are read.
const size_t kRootHeader = 16;
const size_t kRootMinimum = 32;
// This bit of byte 28 of the root selects NTFS_RepertoireNonResident over the resident kind.
const uint32_t kLargeIndex = 0x01;
// The first $FILE_NAME bytes that "." and ".." need.
const size_t kFileNameHeader = 66;
// Records 0 to 15 are never listed or counted, and never receive the archive bit in updateEntry.
const uint64_t kLastSystemRecord = 15;
const uint64_t kRecordMask = 0xFFFFFFFFFFFFull;

// Compares record numbers only. Ties are kept in order by the stable sort that uses this.
bool byRecord(const NTFS_EntreeIndex* a, const NTFS_EntreeIndex* b)
{
    return a->getRecordNumber() < b->getRecordNumber();
}

}  // namespace

NTFS_Repertoire::NTFS_Repertoire(NTFS_Driver* driver_, uint64_t number, NTFS_MFT* record_)
    : Repertoire_Driver(driver_, number), record(record_)
{
}

NTFS_Repertoire::~NTFS_Repertoire()
{
    // The directory owns its record and releases it when it is destroyed.
    if (record != nullptr)
        record->release();
}

NTFS_Driver* NTFS_Repertoire::ntfsDriver() const
{
    return static_cast<NTFS_Driver*>(getDriver());
}

// Parses the $I30 root's entries into rootEntries, copies every entry except the end marker into
// entryList, and sorts entryList by record number for firstIndexOf.
bool NTFS_Repertoire::load()
{
    NTFS_Driver* d = ntfsDriver();
    size_t size = 0;
    unsigned char* root =
        record->readWholeAttribute(kAttrIndexRoot, kIndexNameI30, sizeof kIndexNameI30, &size);
    // Both offsets stay 0 when the value is under 32 bytes, and the size test below rejects it.
    uint64_t entriesOffset = size >= kRootMinimum ? readLe32(root + 16) : 0;
    uint64_t indexLength = size >= kRootMinimum ? readLe32(root + 20) : 0;
    // For example, with size 88, index length 72 and entries offset 16: 72 + 16 ≤ 88 and 16 ≤ 72,
    // so 56 bytes of entries start at root + 32.
    if (size < kRootMinimum || indexLength + kRootHeader > size || entriesOffset > indexLength) {
        free(root);
        d->setError(kNtfsBadIndexRoot);
        return false;
    }
    bool ok = NTFS_EntreeIndex::readEntries(root + kRootHeader + entriesOffset,
                                            size_t(indexLength - entriesOffset), d, rootEntries);
    free(root);
    if (!ok)
        return false;
    collect(rootEntries);
    sortEntries();
    return true;
}

void NTFS_Repertoire::collect(const NTFS_EntreeIndex::T_Entries& entries)
{
    for (size_t i = 0; i < entries.getSize(); ++i)
        if (!entries[i]->isLast())
            entryList.add(entries[i]);
}

// Stable: entries of one record stay in the order met, root first.
void NTFS_Repertoire::sortEntries()
{
    std::stable_sort(entryList.getItems(), entryList.getItems() + entryList.getSize(), byRecord);
}

// A lower-bound binary search over the sorted entryList. It returns the first position of number,
// or the list size when number is absent. For example, with numbers 5, 7, 7, 9: number 7 gives 1
// and number 8 gives 4.
size_t NTFS_Repertoire::firstIndexOf(uint64_t number) const
{
    size_t low = 0;
    size_t high = entryList.getSize();
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (entryList[middle]->getRecordNumber() < number)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < entryList.getSize() && entryList[low]->getRecordNumber() == number)
        return low;
    return entryList.getSize();
}

namespace {

// The start of a record's first $FILE_NAME: its parent, times and flags.
bool readFileNameHead(NTFS_MFT* record, unsigned char* bytes)
{
    NTFS_Attribut* name = record->findAttribute(kAttrFileName, nullptr, 0);
    // Uses the record's first $FILE_NAME only, and succeeds only if all 66 header bytes can be
    // read.
    return name != nullptr && name->read(0, kFileNameHeader, bytes) == kFileNameHeader;
}

IO_DirEntry* dotEntryFrom(uint64_t number, const unsigned char* bytes, const char* name)
{
    // The time comes from offset 16 and the DOS rights from the flags at 56. The size is always 0.
    return new IO_DirEntry(number, 0, ntfsTimeToUnix(readLe64(bytes + 16)),
                           IO_DirEntry::kFileDirectory, dosRightsOf(readLe32(bytes + 56)), name, 0);
}

}  // namespace

// parent false makes ".", and parent true makes "..".
IO_DirEntry* NTFS_Repertoire::makeDotEntry(bool parent)
{
    unsigned char bytes[kFileNameHeader];
    if (!readFileNameHead(record, bytes))
        return nullptr;
    uint64_t parentNumber = readLe64(bytes) & kRecordMask;
    // "." and the root's own "..", whose parent is itself, both use this record's $FILE_NAME.
    if (!parent || parentNumber == identifier)
        return dotEntryFrom(identifier, bytes, parent ? ".." : ".");
    // A subdirectory's ".." shows its parent's times, as the FAT and ext2
    // listings do. A parent that cannot be read costs the row its date
    // only, never the listing: the error it left is put back.
    NTFS_Driver* d = ntfsDriver();
    int savedError = d->errorCode;
    bool failed = false;
    NTFS_MFT* parentRecord = NTFS_MFT::open(parentNumber, d, &failed);
    unsigned char parentBytes[kFileNameHeader];
    bool known = parentRecord != nullptr && readFileNameHead(parentRecord, parentBytes);
    if (parentRecord != nullptr)
        parentRecord->release();
    d->errorCode = savedError;
    if (known)
        return dotEntryFrom(parentNumber, parentBytes, "..");
    // If the parent cannot be read, the row keeps the parent's number but has time 0 and empty
    // rights.
    IO_FileRights none = {};
    return new IO_DirEntry(parentNumber, 0, 0, IO_DirEntry::kFileDirectory, none, "..", 0);
}

// Counts "." and ".." plus each entry above record 15. A file with both a long and a DOS entry
// counts once per entry.
uint64_t NTFS_Repertoire::getEntryCount()
{
    uint64_t count = 2;
    for (size_t i = 0; i < entryList.getSize(); ++i)
        if (entryList[i]->getRecordNumber() > kLastSystemRecord)
            ++count;
    return count;
}

// The system files (and the root's own entry) are never listed.
IO_DirEntry* NTFS_Repertoire::getEntry(uint64_t& cursor)
{
    // Cursors 0 and 1 are "." and "..", and from 2 on, cursor − 2 indexes entryList. The cursor is
    // moved onto the returned entry, not past it. For example, cursor 2 with entries for records 5
    // and 40 returns record 40 and sets the cursor to 3.
    if (cursor < 2)
        return makeDotEntry(cursor == 1);
    for (uint64_t i = cursor - 2; i < entryList.getSize(); ++i)
        if (entryList[size_t(i)]->getRecordNumber() > kLastSystemRecord) {
            cursor = i + 2;
            return entryList[size_t(i)]->makeDirEntry();
        }
    return nullptr;
}

bool NTFS_Repertoire::isEmpty()
{
    // System entries count here, so a directory holding only system entries is not empty.
    return entryList.getSize() == 0;
}

bool NTFS_Repertoire::isAliasEntry(uint64_t cursor)
{
    // Out-of-range cursors, including the two dot rows, answer false.
    if (cursor < 2 || cursor - 2 >= entryList.getSize())
        return false;
    size_t index = size_t(cursor - 2);
    NTFS_EntreeIndex* entry = entryList[index];
    // True only for a usable DOS-namespace entry whose record also has an entry that is unusable
    // or not in the DOS namespace.
    if (!entry->isUsable() || entry->getNamespace() != NTFS_EntreeIndex::kDos)
        return false;
    uint64_t number = entry->getRecordNumber();
    for (size_t i = firstIndexOf(number);
         i < entryList.getSize() && entryList[i]->getRecordNumber() == number; ++i)
        if (!entryList[i]->isUsable() || entryList[i]->getNamespace() != NTFS_EntreeIndex::kDos)
            return true;
    return false;
}

char* NTFS_Repertoire::getShortName(const IO_DirEntry* wanted)
{
    // Requires a wanted entry with a long name, and succeeds only if a non-DOS entry of that
    // record matches it. A matching DOS entry replaces any earlier choice; otherwise the first DOS
    // entry met is kept.
    if (wanted == nullptr || wanted->longName == 0)
        return nullptr;
    bool longFound = false;
    NTFS_EntreeIndex* answer = nullptr;
    uint64_t number = wanted->identifier;
    for (size_t i = firstIndexOf(number);
         i < entryList.getSize() && entryList[i]->getRecordNumber() == number; ++i) {
        NTFS_EntreeIndex* entry = entryList[i];
        bool same = compareNames(entry->getName(), wanted->name, true);
        if (entry->getNamespace() != NTFS_EntreeIndex::kDos)
            longFound = longFound || same;
        else if (same || answer == nullptr)
            answer = entry;
    }
    if (!longFound || answer == nullptr || answer->getName() == nullptr)
        return nullptr;
    // The caller receives a copy of the short name.
    return duplicateString(answer->getName());
}

// POSIX names differ by case alone: such a name answers a lookup that
// differs in case only when no other entry could be meant.
IO_DirEntry* NTFS_Repertoire::findEntry(const char* name)
{
    NTFS_Driver* d = ntfsDriver();
    d->clearError();
    if (name == nullptr) {
        d->setError(EINVAL);
        return nullptr;
    }
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        IO_DirEntry* dot = makeDotEntry(name[1] == '.');
        // makeDotEntry may fail without setting a code, in which case ENOENT is reported.
        if (dot == nullptr && d->errorCode == 0)
            d->setError(ENOENT);
        return dot;
    }
    // The escaped name is normalized into a new buffer, which is freed before any entry is built.
    size_t size = normalizedNameSize(name);
    char* wanted = static_cast<char*>(allocMemory(size));
    normalizeEscapedName(name, wanted, size);
    NTFS_EntreeIndex* candidate = nullptr;
    bool ambiguous = false;
    IO_DirEntry* result = nullptr;
    for (size_t i = 0; i < entryList.getSize() && result == nullptr; ++i) {
        NTFS_EntreeIndex* entry = entryList[i];
        const char* entryName = entry->getName();
        if (entryName == nullptr || !compareNames(entryName, wanted, true))
            continue;
        // A non-POSIX match, or a POSIX entry with identical bytes, answers at once. A POSIX entry
        // matching only through compareNames becomes the candidate. For example, with POSIX
        // entries "Readme" and "README", a lookup of "readme" finds two candidates and fails with
        // ENOENT.
        if (entry->getNamespace() != NTFS_EntreeIndex::kPosix || strcmp(entryName, wanted) == 0)
            result = entry->makeDirEntry();
        else if (candidate == nullptr)
            candidate = entry;
        else
            ambiguous = true;
    }
    free(wanted);
    if (result == nullptr && candidate != nullptr && !ambiguous)
        result = candidate->makeDirEntry();
    if (result == nullptr)
        d->setError(ENOENT);
    return result;
}

// Patches every index entry of the record in memory and marks the directory for writeBack. A
// record with no entry here fails with kNtfsPresenceMismatch.
bool NTFS_Repertoire::updateEntry(uint64_t number, bool sizesChanged, uint64_t dataSize,
                                  uint64_t allocatedSize, bool dosBitsChanged, uint32_t dosBits,
                                  bool compressionCleared, uint64_t time)
{
    NTFS_Driver* d = ntfsDriver();
    size_t first = firstIndexOf(number);
    if (first == entryList.getSize()) {
        d->setError(kNtfsPresenceMismatch);
        return false;
    }
    for (size_t i = first; i < entryList.getSize() && entryList[i]->getRecordNumber() == number;
         ++i) {
        NTFS_EntreeIndex* entry = entryList[i];
        if (sizesChanged)
            entry->setSizes(dataSize, allocatedSize);
        if (compressionCleared)
            entry->clearCompression();
        if (d->updateTimes) {
            entry->setTimes(time);
            // With time stamping on, user files above record 15 that are not directories also get
            // the archive bit, as in updateTimesAndEntries.
            if (!entry->isDirectory() && number > kLastSystemRecord)
                entry->setArchive();
        }
        if (dosBitsChanged)
            entry->setDosBits(dosBits);
    }
    pendingWrite = true;
    return true;
}

// Changes the DOS bits through the target's own record, then copies the resulting bits into every
// entry this directory holds for that record.
bool NTFS_Repertoire::setEntryRights(const char* name, const IO_FileRights* rights)
{
    NTFS_Driver* d = ntfsDriver();
    IO_DirEntry* found = findEntry(name);
    if (found == nullptr)
        return false;
    uint64_t number = found->identifier;
    uint32_t bits = 0;
    bool ok = false;
    int code = 0;
    if (found->type == IO_DirEntry::kFileDirectory) {
        Repertoire_Driver* directory = d->openDirectoryById(number);
        if (directory != nullptr) {
            NTFS_Repertoire* opened = static_cast<NTFS_Repertoire*>(directory);
            ok = opened->record->setDosAttributes(rights);
            if (ok) {
                bits = opened->record->dosAttributes;
                opened->pendingWrite = true;
            }
            code = ok ? 0 : d->errorCode;
            // Closing writes it, unless another user still holds it.
            if (!d->closeDriverDirectory(&directory) && ok) {
                ok = false;
                code = d->errorCode;
            }
        }
    } else {
        // A file that is already open is changed through that instance and left open. Otherwise it
        // is opened for reading just for the change and then closed, and that close must succeed
        // too.
        NTFS_Fichier* file = static_cast<NTFS_Fichier*>(d->findOpenFile(found->getIdentifier()));
        if (file != nullptr) {
            ok = file->setDosAttributes(rights);
            bits = file->record->dosAttributes;
        } else {
            file = static_cast<NTFS_Fichier*>(
                d->openFileById(number, found->size, kOpenRead, found->getIdentifier(),
                                IO_DirEntry::kFileRegular));
            if (file != nullptr) {
                ok = file->setDosAttributes(rights);
                bits = file->record->dosAttributes;
                code = ok ? 0 : d->errorCode;
                IO_File* opened = file;
                if (!d->closeFile(&opened) && ok) {
                    ok = false;
                    code = d->errorCode;
                }
            }
        }
    }
    delete found;
    if (!ok) {
        // code stays 0 when the target could not be opened, so the error left by the failed open
        // is kept.
        if (code != 0)
            d->setError(code);
        return false;
    }
    // Reached only on success. All names of the record here, long and DOS, receive the same bits.
    for (size_t i = firstIndexOf(number);
         i < entryList.getSize() && entryList[i]->getRecordNumber() == number; ++i)
        entryList[i]->setDosBits(bits);
    pendingWrite = true;
    return true;
}

// Rebuilds the $I30 root value from rootEntries. It keeps the old bytes up to the entries, sets
// the index length at offset 20 and its size rounded to 8 at 24, then writes the entries followed
// by zero padding.
bool NTFS_Repertoire::writeRoot()
{
    NTFS_Driver* d = ntfsDriver();
    size_t size = 0;
    unsigned char* old =
        record->readWholeAttribute(kAttrIndexRoot, kIndexNameI30, sizeof kIndexNameI30, &size);
    if (old == nullptr || size < kRootMinimum) {
        free(old);
        d->setError(kNtfsBadIndexRoot);
        return false;
    }
    size_t entriesOffset = readLe32(old + 16);
    size_t sum = NTFS_EntreeIndex::totalLength(rootEntries);
    size_t indexLength = entriesOffset + sum;
    // For example, with entries offset 16 and entries totalling 43 bytes: index length 59, rounded
    // to 64, so the new value is 80 bytes.
    size_t newSize = roundUpTo8(indexLength) + kRootHeader;
    // The entries came from inside the old content and kept their lengths:
    // only padding could lie past it.
    if (kRootHeader + indexLength > size) {
        free(old);
        d->setError(kNtfsBadIndexRoot);
        return false;
    }
    unsigned char* content = static_cast<unsigned char*>(allocMemory(newSize));
    memset(content, 0, newSize);
    memcpy(content, old, kRootHeader + entriesOffset);
    free(old);
    writeLe32(content + 20, uint32_t(indexLength));
    writeLe32(content + 24, uint32_t(roundUpTo8(indexLength)));
    NTFS_EntreeIndex::writeEntries(rootEntries, content + kRootHeader + entriesOffset);
    // The write is capped at the old value size, so the root never grows here. Any padding past
    // the old size is cut off.
    size_t length = std::min(newSize, size);
    // Cleared so that a short write which leaves no code can still be reported, as
    // kNtfsBadIndexRoot.
    d->errorCode = 0;
    size_t written = record->writeAttributeInPlace(kAttrIndexRoot, kIndexNameI30,
                                                   sizeof kIndexNameI30, 0, length, content);
    free(content);
    if (written != length) {
        if (d->errorCode == 0)
            d->setError(kNtfsBadIndexRoot);
        return false;
    }
    return true;
}

bool NTFS_Repertoire::writeIndexRecords()
{
    // Answers true without writing anything; the root itself is written by writeRoot.
    return true;
}

bool NTFS_Repertoire::writeBack()
{
    // Only a directory with pending changes writes. It writes the root, then the index records,
    // then the MFT record, stopping at the first failure.
    if (!pendingWrite)
        return true;
    NTFS_Driver* d = ntfsDriver();
    ++d->operationDepth;
    d->startModification();
    bool ok = writeRoot() && writeIndexRecords() && record->write();
    --d->operationDepth;
    // On failure pendingWrite stays set and the driver is marked modified.
    if (ok)
        pendingWrite = false;
    else
        d->markModified();
    return ok;
}

NTFS_RepertoireResident::NTFS_RepertoireResident(NTFS_Driver* driver_, uint64_t number,
                                                 NTFS_MFT* record_)
    : NTFS_Repertoire(driver_, number, record_)
{
}

// Requires a directory record whose index root indexes $FILE_NAME values. The flag byte chooses
// the directory kind, and on success the directory takes ownership of the record.
Repertoire_Driver* openNtfsDirectory(uint64_t number, NTFS_Driver* driver)
{
    bool failed = false;
    NTFS_MFT* record = NTFS_MFT::open(number, driver, &failed);
    if (record == nullptr)
        return nullptr;
    if (!record->isDirectory()) {
        record->release();
        driver->setError(ENOTDIR);
        return nullptr;
    }
    size_t size = 0;
    unsigned char* root =
        record->readWholeAttribute(kAttrIndexRoot, kIndexNameI30, sizeof kIndexNameI30, &size);
    if (root == nullptr || size < kRootMinimum) {
        free(root);
        record->release();
        driver->setError(kNtfsBadIndexDefinition);
        return nullptr;
    }
    // The indexed type is read from offset 0 and the index record size from offset 8; that size is
    // passed only to the non-resident kind.
    uint32_t indexed = readLe32(root);
    uint32_t recordSize = readLe32(root + 8);
    bool large = (root[28] & kLargeIndex) != 0;
    free(root);
    // An index over any type other than $FILE_NAME is not treated as a directory.
    if (indexed != kAttrFileName) {
        record->release();
        driver->setError(ENOTDIR);
        return nullptr;
    }
    NTFS_Repertoire* directory = nullptr;
    if (large)
        directory = new NTFS_RepertoireNonResident(driver, number, record, recordSize);
    else
        directory = new NTFS_RepertoireResident(driver, number, record);
    if (!directory->load()) {
        // Deleting the directory after a failed load also releases the record through its
        // destructor.
        delete directory;
        return nullptr;
    }
    return directory;
}
