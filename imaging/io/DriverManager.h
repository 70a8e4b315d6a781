// DriverManager.h -- the registry of the running program's filesystem
// drivers: the driver types, the drivers that exist and their uses, and
// the write-back of everything at the end of the run.
#ifndef TARVELKIT_IMAGING_IO_DRIVER_MANAGER_H
#define TARVELKIT_IMAGING_IO_DRIVER_MANAGER_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"

class IO_Driver;
class IO_DriverCreateParam;
class Support_Bloc;

// No instances: the state is global and the operations static.
//
// One driver per support at most: a second request for the same support
// gets the existing driver, or a refusal when it asks for another kind.
// Drivers enter the list with one use when constructed; the last release
// deletes them.
class DriverManager
{
public:
    // Makes a driver of the type on the support (null for the host type).
    // Sets *failed when the support does not hold this filesystem or the
    // driver cannot be built; it may still answer an object, which the
    // caller releases. A new driver holds one use.
    typedef IO_Driver* (*CreateCallback)(Support_Bloc* support, bool* failed,
                                         IO_DriverCreateParam* param);
    // How many sectors of that size the type reads to recognise its
    // filesystem.
    typedef int (*DetectionSectorCallback)(int sectorSize);
    // True when bytes begin with a boot sector of the type; fills the
    // outputs that are not null.
    typedef bool (*BootParametersCallback)(const uint8_t* bytes, uint64_t byteCount,
                                           uint64_t supportByteCount, uint16_t* bytesPerSector,
                                           uint32_t* sectorsPerTrack, uint32_t* heads,
                                           uint8_t* mediaByte, uint8_t* driveNumber,
                                           uint32_t* hiddenSectors, uint8_t* partitionType);

    // One entry of the driver-type table, indexed by driver kind; an entry
    // no module filled holds three nulls.
    struct T_DriverType
    {
        CreateCallback create;
        DetectionSectorCallback getDetectionSectorCount;
        BootParametersCallback readBootParameters;
    };

    // One entry of the driver list, in order of creation.
    struct T_ListeDriver
    {
        IO_Driver* driver;
        int uses;
    };
    typedef BasicArray<T_ListeDriver, const T_ListeDriver> T_DriverList;

    typedef void (*ErrorCallback)(const char* text);

    // Puts exitFunction on the exit-function stack; once at start-up.
    static void install();
    // Copies the callbacks into the entry of kind (0-5; others ignored).
    static void registerDriverType(int kind, const T_DriverType& type);
    // The kind's answer, or 0 when it has none or sectorSize is 0.
    static int getDetectionSectorCount(int kind, int sectorSize);
    // The kind's answer, or false when it has none.
    static bool readBootParameters(int kind, const uint8_t* bytes, uint64_t byteCount,
                                   uint64_t supportByteCount, uint16_t* bytesPerSector,
                                   uint32_t* sectorsPerTrack, uint32_t* heads, uint8_t* mediaByte,
                                   uint8_t* driveNumber, uint32_t* hiddenSectors,
                                   uint8_t* partitionType);
    // The kind's creator called with the arguments, or null when the kind
    // (0-5) has none.
    static IO_Driver* callCreator(int kind, Support_Bloc* support, bool* failed,
                                  IO_DriverCreateParam* param);
    // The host driver with one more use: the existing one, else a new one
    // from the host type; null when no host type is registered.
    static IO_Driver* getHostDriver();

    // Appends {driver, 1}; called only by the IO_Driver constructor.
    static void registerDriver(IO_Driver* driver);
    // Position of the driver in the list, the list's size when absent.
    static size_t findDriver(IO_Driver* driver);
    // Position of the first filesystem driver (kinds 1-5) on support, the
    // list's size when there is none.
    static size_t findDriverOfSupport(Support_Bloc* support);
    // One more use; nothing for a driver that is not listed.
    static void acquire(IO_Driver* driver);
    // One use less. True when the driver has been deleted: at its last use,
    // or at once when it is not listed. Null answers true.
    static bool release(IO_Driver* driver);
    static size_t getDriverCount();
    // A copy of entry index, below the count.
    static T_ListeDriver getEntry(size_t index);

    // The driver of that kind on support, existing (with a use taken) or
    // new. needFullSupport asks for capability 0x040, else 0x001 is
    // enough. Null on refusal, with an owned text in *error (may be null)
    // when there is one to give.
    static IO_Driver* getDriver(int kind, Support_Bloc* support, bool needFullSupport,
                                char** error, IO_DriverCreateParam* param);
    // The driver of support, existing (with a use taken) or found by
    // trying the kinds FAT32, NTFS, ext2, FAT16, FAT12; the first kind
    // that builds a driver ends the search. Null when none recognises the
    // support or the driver lacks the capability asked.
    static IO_Driver* findDriverForSupport(Support_Bloc* support, bool needFullSupport,
                                           IO_DriverCreateParam* param);

    // Writes back and releases every driver and every support: mounted
    // drivers are unmounted, the host driver goes last. Each failure's
    // text goes to callback (may be null); the release goes on. False when
    // a write-back failed.
    static bool flushAllDrivers(ErrorCallback callback);
    // The clean-up of the exit-function stack.
    static void exitFunction();

private:
    // Made on first use and never destroyed, so exit functions that run
    // after static destruction still find it.
    static T_DriverList& driverList();
    static T_DriverType& driverType(int kind);
    static bool hasCapability(IO_Driver* driver, bool needFullSupport);

    // The support side, apart so that the list logic reads alone.
    // The support a filesystem driver works on, or null.
    static Support_Bloc* supportOf(IO_Driver* driver);
    // Opens the support for reading; false when it cannot be opened.
    static bool openForDetection(Support_Bloc* support);
    // Gives back the read use openForDetection took.
    static void endDetection(Support_Bloc* support);
    // Supports still recorded by the support manager.
    static size_t getSupportCount();
    // The recorded support with the fewest uses (the later on ties);
    // false when none is left.
    static bool pickSupport(size_t* index, int* uses);
    // Takes entry index out of the support manager and gives back every
    // kind of use its record counted, which deletes the support.
    static void releaseSupport(size_t index);
};

#endif
