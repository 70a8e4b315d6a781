// FAT_Repertoire.cpp -- FAT directories: lookup, creation, removal and
// entry updates.
#include "filesystems/fat/FAT_Repertoire.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "filesystems/driver/BlockList.h"
#include "filesystems/fat/FAT_Driver.h"
#include "filesystems/fat/FAT_File.h"
#include "filesystems/fat/FatCodes.h"
#include "filesystems/fat/FatOperationScope.h"
#include "filesystems/fat/FatTime.h"
#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/NameCompare.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/ShortName.h"
#include "imaging/streams/LittleEndian.h"

namespace {

// The highest slot reserveSlots lets a directory reach.
const uint32_t kMaxSlots = 65535;

bool isDotName(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// An owned canonical escaped form of name.
char* canonicalName(const char* name)
{
    size_t size = normalizedNameSize(name);
    char* normalized = (char*)allocMemory(size);
    // When normalization fails, the name is used exactly as given; the caller frees the result.
    if (!normalizeEscapedName(name, normalized, size))
        strcpy(normalized, name);
    return normalized;
}

}  // namespace

FAT_Repertoire::FAT_Repertoire(FAT_Driver* driver, uint64_t identifier)
    : Repertoire_Driver(driver, identifier), labelSlot(0), volumeLabel(nullptr)
{
}

FAT_Repertoire::~FAT_Repertoire()
{
    free(volumeLabel);
}

FAT_Driver* FAT_Repertoire::fatDriver() const
{
    return static_cast<FAT_Driver*>(getDriver());
}

bool FAT_Repertoire::parse(FatSlotParser& parser, const unsigned char* data, size_t bytes,
                           uint64_t sector)
{
    return parser.parseSector(data, bytes, sector, &entries);
}

void FAT_Repertoire::finishParse(FatSlotParser& parser)
{
    free(volumeLabel);
    // Replaces any label from an earlier parse; labelSlot 0 stands for "no label".
    volumeLabel = parser.takeLabel();
    labelSlot = volumeLabel != nullptr ? parser.getLabelSlot() : 0;
    // The name index is rebuilt from the parsed list, so the two always hold the same entries.
    names.clear();
    for (size_t i = 0; i < entries.getSize(); ++i)
        names.add(entries[i]);
}

void FAT_Repertoire::clearEntries()
{
    names.clear();
    entries.removeAll();
    free(volumeLabel);
    volumeLabel = nullptr;
    labelSlot = 0;
}

void FAT_Repertoire::insertEntry(FAT_DirEntry* entry, size_t index)
{
    // The list, the name index and the listeners change together, so cursors held by readers stay
    // in step.
    entries.insert(entry, index);
    names.add(entry);
    notifyEntryInserted(index);
}

void FAT_Repertoire::removeEntryAt(size_t index)
{
    names.remove(entries[index]);
    entries.remove(index);
    notifyEntryRemoved(index);
}

IO_DirEntry* FAT_Repertoire::findEntry(const char* name)
{
    driver->clearError();
    if (name == nullptr) {
        driver->errorCode = EINVAL;
        return nullptr;
    }
    char* wanted = canonicalName(name);
    IO_DirEntry* matches[2] = {};
    // At most two matches are asked for: that is enough to tell a unique name from twins.
    size_t found = names.find(wanted, matches, 2);
    IO_DirEntry* result = nullptr;
    if (found == 1) {
        // Callers own the clone; the cached entry stays in the list.
        result = matches[0]->clone();
    } else if (found > 1) {
        // Twins that differ by case only: the first in list order wins.
        for (size_t i = 0; i < entries.getSize() && result == nullptr; ++i)
            if (compareNames(wanted, entries[i]->name, true))
                result = entries[i]->clone();
    } else if (identifier == 0 && isDotName(wanted)) {
        // The root has no "." nor ".." entries: they answer for it.
        IO_FileRights rights;
        rights.initDos(false, false, false, false);
        // A synthesized entry with identifier 0, so "." and ".." of the root lead back to the
        // root.
        result = new FAT_DirEntry(0, 0, 0, IO_DirEntry::kFileDirectory, rights, wanted, 0, 0, 0,
                                  0, 0);
    } else {
        driver->errorCode = ENOENT;
    }
    free(wanted);
    return result;
}

size_t FAT_Repertoire::indexOfFirstSlot(uint32_t slot) const
{
    // Entries lie in slot order, so their first slots ascend.
    size_t low = 0;
    size_t high = entries.getSize();
    while (low < high) {
        // A lower-bound binary search; for example, with first slots 1, 4 and 9, slot 4 gives
        // index 1 and slot 5 gives 3, the list size, meaning not found.
        size_t middle = low + (high - low) / 2;
        if (entries[middle]->firstSlot < slot)
            low = middle + 1;
        else
            high = middle;
    }
    return low < entries.getSize() && entries[low]->firstSlot == slot ? low : entries.getSize();
}

size_t FAT_Repertoire::indexOfKey(uint64_t key)
{
    size_t index = indexOfFirstSlot((uint32_t)key);
    // Only a short entry matches, and its whole key must agree, directory part included.
    if (index < entries.getSize() && entries[index]->longName == 0 && entries[index]->key == key)
        return index;
    driver->errorCode = ENOENT;
    return entries.getSize();
}

FAT_DirEntry* FAT_Repertoire::findShortEntryByCluster(uint64_t cluster)
{
    for (size_t i = 0; i < entries.getSize(); ++i)
        if (entries[i]->longName == 0 && entries[i]->identifier == cluster &&
            !isDotName(entries[i]->name))
            return entries[i];
    driver->errorCode = ENOENT;
    return nullptr;
}

char* FAT_Repertoire::getShortName(const IO_DirEntry* entry)
{
    const FAT_DirEntry* fatEntry = static_cast<const FAT_DirEntry*>(entry);
    size_t index = indexOfKey(fatEntry->key);
    return index < entries.getSize() ? duplicateString(entries[index]->name) : nullptr;
}

uint64_t FAT_Repertoire::getEntryCount()
{
    return entries.getSize();
}

IO_DirEntry* FAT_Repertoire::getEntry(uint64_t& cursor)
{
    return cursor < entries.getSize() ? entries[(size_t)cursor]->clone() : nullptr;
}

bool FAT_Repertoire::isEmpty()
{
    for (size_t i = 0; i < entries.getSize(); ++i)
        if (!isDotName(entries[i]->name))
            return false;
    return true;
}

bool FAT_Repertoire::isAliasEntry(uint64_t index)
{
    // True for a short entry that directly follows a long-name entry.
    return index > 0 && index < entries.getSize() && entries[(size_t)index]->longName == 0 &&
           entries[(size_t)index - 1]->longName != 0;
}

bool FAT_Repertoire::rewriteSlots(uint32_t first, uint32_t count, const unsigned char* slots,
                                  uint8_t mark)
{
    FAT_Driver* d = fatDriver();
    // The driver's shared buffer is reused, so whatever it held before this call is overwritten.
    unsigned char* buffer = (unsigned char*)d->clusterBuffer.data();
    uint64_t held = 0;
    bool holding = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t sector = 0;
        uint32_t offset = 0;
        if (!locateEntrySlots(first + i, &sector, &offset))
            return false;
        // Consecutive slots of the same sector cost one read and one write; if a sector held 16
        // slots, slots 15 to 17 would write the first sector once and the second once.
        if (!holding || sector != held) {
            if (holding && !d->writeSector(held, buffer))
                return false;
            if (!d->readSector(sector, buffer))
                return false;
            held = sector;
            holding = true;
        }
        // With slots null, only the first byte of each slot is set, to mark.
        if (slots != nullptr)
            memcpy(buffer + offset, slots + (size_t)i * kFatSlotSize, kFatSlotSize);
        else
            buffer[offset] = mark;
    }
    return !holding || d->writeSector(held, buffer);
}

bool FAT_Repertoire::reserveSlots(uint32_t count, uint32_t* first, size_t* index)
{
    // An entry occupies its first slot up to its short slot; a long-name
    // entry and its short twin are one occupant.
    uint32_t previousEnd = 0;
    // First fit over the gaps between entries; since previousEnd starts at 0, slot 0 is never
    // handed out. A gap holding the volume label is used on either side of it.
    for (size_t i = 0; i < entries.getSize(); ++i) {
        const FAT_DirEntry* e = entries[i];
        uint32_t start = e->firstSlot;
        if (start > previousEnd + 1) {
            uint32_t gapFirst = previousEnd + 1;
            uint32_t gapLast = start - 1;
            if (labelSlot >= gapFirst && labelSlot <= gapLast) {
                // For example, with entries at slots 1 to 3 and 7, a label at 5 and one slot
                // wanted, the gap 4 to 6 gives slot 4; for two slots neither side of the label
                // fits.
                if (labelSlot - gapFirst >= count) {
                    *first = gapFirst;
                    *index = i;
                    return true;
                }
                if (gapLast - labelSlot >= count) {
                    *first = labelSlot + 1;
                    *index = i;
                    return true;
                }
            } else if (gapLast - gapFirst + 1 >= count) {
                *first = gapFirst;
                *index = i;
                return true;
            }
        }
        // previousEnd follows the highest short slot seen so far, with long-name entries counted
        // through their twins.
        if (e->shortSlot() > previousEnd)
            previousEnd = e->shortSlot();
    }

    // After the last entry: before a label that lies beyond when they fit
    // there, else after it.
    bool labelBeyond = false;
    uint32_t start = previousEnd + 1;
    // A label beyond the last entry is kept in place: the new slots go before it when they fit,
    // otherwise right after it.
    if (labelSlot > previousEnd) {
        if (labelSlot - previousEnd - 1 >= count)
            labelBeyond = true;
        else
            start = labelSlot + 1;
    }
    uint64_t last = (uint64_t)start + count - 1;
    if (last > kMaxSlots) {
        driver->errorCode = EFBIG;
        return false;
    }
    bool grown = false;
    // Storage must reach slot last; grown reports whether new clusters were added.
    if (!allocateEntrySlots((uint32_t)last, &grown))
        return false;
    // One more free slot becomes the new end of the directory; grown
    // clusters are all zeros already.
    bool extraEnd = !labelBeyond && !grown && last + 1 <= capacitySlots() && last + 1 <= kMaxSlots;
    uint32_t total = count + (extraEnd ? 1 : 0);
    unsigned char* slots = (unsigned char*)allocMemory((size_t)total * kFatSlotSize);
    memset(slots, 0, (size_t)total * kFatSlotSize);
    // Every reserved slot is marked deleted until its entry is written; unless a label lies
    // beyond, the last one carries the end mark.
    for (uint32_t i = 0; i < total; ++i)
        slots[(size_t)i * kFatSlotSize] = kFatSlotDeleted;
    if (!labelBeyond)
        slots[(size_t)(total - 1) * kFatSlotSize] = kFatSlotEnd;
    bool ok = rewriteSlots(start, total, slots, 0);
    free(slots);
    if (!ok)
        return false;
    *first = start;
    *index = entries.getSize();
    return true;
}

uint32_t FAT_Repertoire::createDirectoryCluster()
{
    FAT_Driver* d = fatDriver();
    uint64_t cluster = 0;
    // One cluster, with goal 0 as the starting point.
    if (d->allocateClusters(cluster, 1, 0) == 0) {
        if (d->errorCode == 0)
            d->errorCode = ENOSPC;
        return 0;
    }
    bool linked = d->setFatEntry((uint32_t)cluster, d->getEndOfChainValue());
    bool written = false;
    if (linked) {
        uint32_t size = d->getClusterSize();
        unsigned char* data = (unsigned char*)d->clusterBuffer.data();
        memset(data, 0, size);
        uint16_t date = 0, time = 0;
        currentFatDateTime(&date, &time);
        unsigned char name[11];
        fatPackShortName(".", name);
        // "." points at the new cluster itself and ".." at this directory, which is 0 for the
        // root.
        buildFatShortSlot(data, name, kFatDirectory, (uint32_t)cluster, 0, date, time);
        fatPackShortName("..", name);
        buildFatShortSlot(data + kFatSlotSize, name, kFatDirectory, (uint32_t)identifier, 0, date,
                          time);
        written = d->writeClusters(cluster, 1, data);
    }
    if (written)
        return (uint32_t)cluster;
    int code = d->errorCode;
    // Undoing follows the order of the steps: the FAT entry is cleared only if it was linked, then
    // the cluster is freed in the map. If that fails, the volume is marked modified, and the first
    // error is kept.
    bool undone = (!linked || d->setFatEntry((uint32_t)cluster, 0)) && d->freeClusters(cluster, 1);
    if (!undone)
        d->markModified();
    d->errorCode = code;
    return 0;
}

uint32_t FAT_Repertoire::createNamedEntry(const char* name, IO_DirEntry::T_FileType type,
                                          const char* wantedShortName)
{
    FAT_Driver* d = fatDriver();
    d->clearError();
    if (name == nullptr) {
        d->errorCode = EINVAL;
        return 0;
    }
    char* canonical = canonicalName(name);
    size_t length = strlen(canonical);
    char* text = (char*)allocMemory(length + 1);
    // The name is checked against UTF-16 rules when unescaping does not yield 8-bit text.
    bool eightBit = unescapeName(canonical, text, nullptr);
    uint16_t* units = (uint16_t*)allocMemory((length + 1) * sizeof(uint16_t));
    size_t unitCount = 0;
    unescapeNameUtf16(canonical, units, &unitCount, nullptr);
    uint32_t result = 0;
    do {
        bool valid = eightBit ? isValidLongName(text) : isValidLongNameUtf16(units, unitCount);
        if (!valid) {
            d->errorCode = kIoInvalidName;
            break;
        }
        // An existing entry of the same name, compared without case, refuses the creation with
        // EEXIST.
        IO_DirEntry* existing = findEntry(canonical);
        if (existing != nullptr) {
            delete existing;
            d->errorCode = EEXIST;
            break;
        }
        d->clearError();
        // A name that is already a valid short name needs one slot and no long-name slots.
        bool oneSlot = eightBit && isValidShortName(text, false);
        uint32_t longSlots = oneSlot ? 0 : fatLongSlotCount(unitCount);
        d->startModification();
        FatOperationScope scope(d);
        uint32_t first = 0;
        size_t index = 0;
        // The long slots come first and the short slot right after them.
        if (!reserveSlots(longSlots + 1, &first, &index))
            break;

        char shortName[kShortNameSize];
        if (oneSlot) {
            strcpy(shortName, text);
        } else if (wantedShortName != nullptr && isValidShortName(wantedShortName, true) &&
                   !isDotName(wantedShortName) && strlen(wantedShortName) < kShortNameSize) {
            IO_DirEntry* clash = findEntry(wantedShortName);
            delete clash;
            d->clearError();
            if (clash == nullptr)
                strcpy(shortName, wantedShortName);
            else if (!makeShortName(canonical, shortName, this))
                shortName[0] = '\0';
        } else if (!makeShortName(canonical, shortName, this)) {
            shortName[0] = '\0';
        }
        if (shortName[0] == '\0') {
            d->errorCode = kIoNoShortName;
            break;
        }
        unsigned char name11[11];
        fatPackShortName(shortName, name11);

        bool directory = type == IO_DirEntry::kFileDirectory;
        uint32_t cluster = 0;
        if (directory) {
            cluster = createDirectoryCluster();
            if (cluster == 0)
                break;
        }
        uint32_t shortSlot = first + longSlots;
        uint16_t date = 0, time = 0;
        currentFatDateTime(&date, &time);
        unsigned char slot[kFatSlotSize];
        buildFatShortSlot(slot, name11, directory ? kFatDirectory : 0, cluster, 0, date, time);
        uint64_t sector = 0;
        uint32_t offset = 0;
        // The short slot's sector and offset are kept in the entry, where updateEntry and
        // setAttributesBySlot find them.
        if (!rewriteSlots(shortSlot, 1, slot, 0) || !locateEntrySlots(shortSlot, &sector, &offset)) {
            if (directory) {
                int code = d->errorCode;
                if (!d->setFatEntry(cluster, 0) || !d->freeClusters(cluster, 1))
                    d->markModified();
                d->errorCode = code;
            }
            break;
        }

        IO_FileRights rights;
        rights.initDos(false, false, false, !directory);
        uint64_t key = identifier << 32 | shortSlot;
        uint64_t modified = fatDateTimeToTime(date, time);
        IO_DirEntry::T_FileType entryType =
            directory ? IO_DirEntry::kFileDirectory : IO_DirEntry::kFileRegular;
        char shownShort[64];
        fatShortSlotName(slot, shownShort, sizeof(shownShort));
        // The short entry is inserted at index, and any long-name twin at the same index
        // afterwards, so the twin lies just before it, where removeEntry and updateEntry look.
        insertEntry(new FAT_DirEntry(cluster, 0, modified, entryType, rights, shownShort, 0, key,
                                     sector, offset, shortSlot),
                    index);
        result = shortSlot;

        if (longSlots != 0) {
            uint8_t sum = lfnChecksum(name11);
            unsigned char* slots = (unsigned char*)allocMemory((size_t)longSlots * kFatSlotSize);
            // The first slot gets the highest sequence number and the last-slot flag; each carries
            // the checksum of the short name.
            for (uint32_t i = 0; i < longSlots; ++i)
                buildFatLongSlot(slots + (size_t)i * kFatSlotSize, units, unitCount,
                                 longSlots - i, i == 0, sum);
            // A long name that fails to reach the disk leaves a valid file
            // under its short name.
            if (rewriteSlots(first, longSlots, slots, 0)) {
                size_t longSize = escapedNameUtf16Size(unitCount);
                char* longName = (char*)allocMemory(longSize);
                escapeNameUtf16(units, unitCount, false, false, longName, longSize);
                insertEntry(new FAT_DirEntry(cluster, 0, modified, entryType, rights, longName, 1,
                                             key, sector, offset, first),
                            index);
                free(longName);
            }
            free(slots);
        }
    } while (false);
    free(units);
    free(text);
    free(canonical);
    return result;
}

Fichier_Driver* FAT_Repertoire::createEntry(const char* name, IO_DirEntry::T_FileType type,
                                            uint64_t& key, const IO_FileRights* /*rights*/,
                                            const char* shortName)
{
    key = 0;
    // Directories are made through createDirectory, not through this path.
    if (type == IO_DirEntry::kFileDirectory) {
        driver->errorCode = EINVAL;
        return nullptr;
    }
    if (type != IO_DirEntry::kFileRegular) {
        driver->errorCode = kIoTypeNotSupported;
        return nullptr;
    }
    uint32_t slot = createNamedEntry(name, type, shortName);
    if (slot == 0)
        return nullptr;
    key = identifier << 32 | slot;
    BlockList* blocks = new BlockList(getDriver(), BlockList::kNoLimit);
    // An empty file in create mode; its chain and entry are written by its flush.
    return new FAT_File(fatDriver(), kOpenCreate, 0, blocks, key);
}

bool FAT_Repertoire::createDirectory(const char* name, const IO_FileRights* /*rights*/,
                                     const char* shortName)
{
    return createNamedEntry(name, IO_DirEntry::kFileDirectory, shortName) != 0;
}

bool FAT_Repertoire::removeEntry(uint64_t key)
{
    FAT_Driver* d = fatDriver();
    d->clearError();
    size_t index = indexOfKey(key);
    if (index == entries.getSize())
        return false;
    const FAT_DirEntry* e = entries[index];
    if (isDotName(e->name)) {
        d->errorCode = EINVAL;
        return false;
    }
    FatOperationScope scope(d);
    bool freed = false;
    // An empty regular file has no chain to free.
    if (!(e->type == IO_DirEntry::kFileRegular && e->size == 0)) {
        // The root is never freed, whatever an entry claims.
        if (e->identifier == 0 || e->identifier == d->getRootCluster() ||
            e->identifier > 0xFFFFFFFF) {
            d->errorCode = EINVAL;
            return false;
        }
        BlockList* chain = d->readChain((uint32_t)e->identifier);
        if (chain == nullptr)
            return false;
        bool ok = d->clearChain(chain) && chain->shrink(chain->totalBlocks);
        delete chain;
        if (!ok)
            return false;
        freed = true;
    }
    bool last = index + 1 == entries.getSize();
    // The slot becomes the directory's end only when it held the last entry and no label lies
    // after it.
    uint8_t mark = last && labelSlot < e->shortSlot() ? kFatSlotEnd : kFatSlotDeleted;
    if (!rewriteSlots(e->shortSlot(), 1, nullptr, mark)) {
        if (freed)
            d->markModified();
        return false;
    }
    // A long-name twin lies just before the short entry and shares its key.
    bool twin = index > 0 && entries[index - 1]->longName != 0 && entries[index - 1]->key == key;
    if (twin) {
        uint32_t longFirst = entries[index - 1]->firstSlot;
        uint32_t longCount = e->shortSlot() - longFirst;
        // Long slots are cleared only while their count stays within the long-name limit; the
        // cached twin is removed either way.
        if (longCount <= kFatMaxLongSlots && !rewriteSlots(longFirst, longCount, nullptr, mark)) {
            if (freed)
                d->markModified();
            return false;
        }
        removeEntryAt(index - 1);
        --index;
    }
    removeEntryAt(index);
    return true;
}

bool FAT_Repertoire::updateEntry(uint32_t slot, uint32_t firstCluster, uint64_t size)
{
    FAT_Driver* d = fatDriver();
    size_t index = indexOfFirstSlot(slot);
    if (index == entries.getSize() || entries[index]->longName != 0) {
        d->errorCode = ENOENT;
        return false;
    }
    FAT_DirEntry* e = entries[index];
    unsigned char* buffer = (unsigned char*)d->clusterBuffer.data();
    if (!d->readSector(e->sector, buffer))
        return false;
    unsigned char* s = buffer + e->offset;
    bool regular = e->type == IO_DirEntry::kFileRegular;
    setFatSlotCluster(s, firstCluster);
    // The size field holds 32 bits; FAT_File keeps sizes to 0xFFFFFFFF.
    writeLe32(s + kSlotSize, (uint32_t)size);
    if (regular)
        s[kSlotAttributes] |= kFatArchive;
    uint16_t date = 0, time = 0;
    currentFatDateTime(&date, &time);
    writeLe16(s + kSlotWriteTime, time);
    writeLe16(s + kSlotWriteDate, date);
    writeLe16(s + kSlotAccessDate, date);
    if (!d->writeSector(e->sector, buffer))
        return false;
    uint64_t modified = fatDateTimeToTime(date, time);
    FAT_DirEntry* twin = index > 0 && entries[index - 1]->key == e->key ? entries[index - 1] : nullptr;
    // The short entry and its twin carry the same cached values, so both are changed.
    for (FAT_DirEntry* changed : { e, twin }) {
        if (changed == nullptr)
            continue;
        changed->identifier = firstCluster;
        changed->size = size;
        changed->modificationTime = modified;
        if (regular)
            changed->rights.archive = 1;
    }
    return true;
}

bool FAT_Repertoire::setAttributesBySlot(uint32_t slot, const IO_FileRights* rights)
{
    FAT_Driver* d = fatDriver();
    size_t index = indexOfFirstSlot(slot);
    if (index == entries.getSize() || entries[index]->longName != 0) {
        d->errorCode = ENOENT;
        return false;
    }
    FAT_DirEntry* e = entries[index];
    bool readOnly = false, hidden = false, system = false, archive = false;
    rights->getDos(&readOnly, &hidden, &system, &archive);
    bool directory = e->type == IO_DirEntry::kFileDirectory;
    // A directory is never marked read-only.
    if (directory)
        readOnly = false;
    unsigned char* buffer = (unsigned char*)d->clusterBuffer.data();
    if (!d->readSector(e->sector, buffer))
        return false;
    uint8_t& attributes = buffer[e->offset + kSlotAttributes];
    // Only these four bits change; directory and other attribute bits are kept.
    attributes &= (uint8_t)~(kFatReadOnly | kFatHidden | kFatSystem | kFatArchive);
    attributes |= (uint8_t)((readOnly ? kFatReadOnly : 0) | (hidden ? kFatHidden : 0) |
                            (system ? kFatSystem : 0) | (archive ? kFatArchive : 0));
    if (!d->writeSector(e->sector, buffer))
        return false;
    e->rights.initDos(readOnly, hidden, system, archive);
    if (index > 0 && entries[index - 1]->key == e->key)
        entries[index - 1]->rights.initDos(readOnly, hidden, system, archive);
    return true;
}

bool FAT_Repertoire::setEntryRights(const char* name, const IO_FileRights* rights)
{
    FAT_Driver* d = fatDriver();
    d->clearError();
    if (name == nullptr || rights == nullptr) {
        d->errorCode = EINVAL;
        return false;
    }
    FatOperationScope scope(d);
    d->startModification();
    // A plain name changes its own entry; "." changes the directory's entry in its parent, and
    // ".." changes the parent's "." entry.
    if (!isDotName(name)) {
        IO_DirEntry* found = findEntry(name);
        if (found == nullptr)
            return false;
        uint64_t key = static_cast<FAT_DirEntry*>(found)->key;
        delete found;
        size_t index = indexOfKey(key);
        return index < entries.getSize() && setAttributesBySlot(entries[index]->shortSlot(), rights);
    }
    // A parent that is the root has no "." entry, so ".." changes nothing there.
    if (identifier == 0)
        return true;   // the root has no entry of its own
    size_t dotDot = 0;
    while (dotDot < entries.getSize() && strcmp(entries[dotDot]->name, "..") != 0)
        ++dotDot;
    if (dotDot == entries.getSize()) {
        d->errorCode = ENOENT;
        return false;
    }
    Repertoire_Driver* opened = d->openDirectoryById(entries[dotDot]->identifier);
    if (opened == nullptr)
        return false;
    FAT_Repertoire* parent = static_cast<FAT_Repertoire*>(opened);
    bool ok = true;
    if (strcmp(name, "..") == 0) {
        // The parent's own "." stands for it; the root has none.
        if (parent->identifier != 0) {
            size_t dot = 0;
            while (dot < parent->entries.getSize() && strcmp(parent->entries[dot]->name, ".") != 0)
                ++dot;
            ok = dot < parent->entries.getSize() &&
                 parent->setAttributesBySlot(parent->entries[dot]->shortSlot(), rights);
            if (dot == parent->entries.getSize())
                d->errorCode = ENOENT;
        }
    } else {
        // This directory's own entry in the parent is the short entry whose cluster matches its
        // identifier.
        FAT_DirEntry* own = parent->findShortEntryByCluster(identifier);
        ok = own != nullptr && parent->setAttributesBySlot(own->shortSlot(), rights);
    }
    // The operation's error is saved across the close and given back when the close succeeds.
    int code = d->errorCode;
    if (!d->closeDriverDirectory(&opened))
        return false;
    d->errorCode = code;
    return ok;
}
