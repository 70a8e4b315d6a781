// DiskLists.cpp -- the disk and floppy lists, each filled on its first
// count request and never rescanned.
#include "host/DiskLists.h"

#include "foundation/ExitFunctions.h"
#include "foundation/StringArray.h"
#include "linux/BlockDeviceScan.h"

// One list per device kind: paths holds the scanned device nodes, and filled records that a scan
// was done, so a scan that finds nothing is not repeated. count is the number reported to callers,
// who index with a uint8_t.
struct T_DeviceList
{
    StringArray paths;
    bool filled;
    uint8_t count;
};

static T_DeviceList floppies;
static T_DeviceList disks;

static void emptyList(T_DeviceList& list)
{
    list.paths.removeAll();
    list.filled = false;
    list.count = 0;
}

static void emptyDiskLists()
{
    emptyList(floppies);
    emptyList(disks);
}

void initDiskLists()
{
    // The lists are emptied now and emptied again at exit through registerExitFunction, so their
    // strings are released before the program ends.
    emptyDiskLists();
    registerExitFunction(emptyDiskLists);
}

static uint8_t countOf(T_DeviceList& list, int kind)
{
    if (!list.filled) {
        list.paths.removeAll();
        scanBlockDevices(kind, list.paths);
        size_t size = list.paths.getSize();
        // The count is capped at 255: with 300 nodes found, count is 255 and paths 255 to 299
        // cannot be reached by number.
        list.count = (uint8_t)(size > 255 ? 255 : size);
        list.filled = true;
    }
    return list.count;
}

uint8_t diskCount() { return countOf(disks, kScanDisks); }
uint8_t floppyCount() { return countOf(floppies, kScanFloppies); }

// A number at or past count gives null. Before the first count request count is 0, so every number
// gives null until diskCount or floppyCount has run.
const char* diskDeviceName(uint8_t n) { return n < disks.count ? disks.paths[n] : nullptr; }
const char* floppyDeviceName(uint8_t n) { return n < floppies.count ? floppies.paths[n] : nullptr; }
