// BlkidCache.h -- the labels and UUIDs that the blkid cache records for the
// host's devices, so that fstab entries naming LABEL= or UUID= find their
// device.
#ifndef TARVELKIT_LINUX_BLKID_CACHE_H
#define TARVELKIT_LINUX_BLKID_CACHE_H

#include <cstddef>

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"

// Returns the owned name (free it with free) of the blkid cache file: the
// value of BLKID_FILE; else the last CACHE_FILE= line of the blkid
// configuration (BLKID_CONF, else the configured default); else the first
// default cache that can be read, else the second.
char* blkidCacheFileName();

class BlkidCache
{
public:
    BlkidCache();
    virtual ~BlkidCache();

    // Reads the cache file that blkidCacheFileName names; an unreadable
    // file leaves the cache empty.
    void load();

    // Adds the elements of a cache file's text. An element whose DEVNO
    // does not parse, whose path does not exist or has another device
    // number is dropped; a label or UUID that an earlier element had makes
    // both ambiguous.
    void parse(const char* text);

    size_t getSize() const { return devices.getSize(); }
    // Index of the first element carrying the label (or UUID); getSize()
    // when none does.
    size_t findLabel(const char* label) const { return labels.find(label, 0); }
    size_t findUuid(const char* uuid) const { return uuids.find(uuid, 0); }
    // For an index below getSize().
    const char* deviceAt(size_t index) { return devices[index]; }
    bool isAmbiguous(size_t index) { return ambiguous[index]; }

private:
    void addElement(const char* device, const char* label, const char* uuid);

    // One cell per element in each array, null where the element has no
    // label or UUID.
    StringArray devices;
    StringArray labels;
    StringArray uuids;
    BasicArray<bool, bool const> ambiguous;
};

#endif
