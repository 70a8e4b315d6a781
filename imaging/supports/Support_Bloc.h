// Support_Bloc.h -- the block device ("support") behind every element that
// is saved, restored, copied, explored or mounted: sectors, names, identity.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SUPPORT_BLOC_H
#define TARVELKIT_IMAGING_SUPPORTS_SUPPORT_BLOC_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"
#include "imaging/backup/EnTete.h"

class Flux_Bloc;
class RecognitionHold;

// A support lives while uses are held on it (SupportBlocManager): the
// constructor registers it with one use, acquire and release count uses,
// and the last release deletes it. Nobody deletes a support directly.
//
// Sector numbers are relative to the support. Texts returned as errors are
// messages of the tables and are never freed; texts called owned are new
// allocations that the caller frees.
class Support_Bloc
{
public:
    // How supports report a recoverable error to whoever drives them; may
    // be null wherever it is passed.
    typedef void (*ErrorCallback)(const char* text);

    // Kinds of T_Identity; 0 to 6 are also the support type of backup
    // headers.
    enum {
        kIdentityMbrPartition = 0,
        kIdentityDisk = 1,
        kIdentityFloppy = 2,
        kIdentityDevice = 3,
        kIdentityGptPartition = 4,
        kIdentityDiskRawFile = 5,
        kIdentityDriveRawFile = 6,
        kIdentityOwn = 7,          // no identity of its own: the serial
        kIdentityDeviceList = 8,
        kIdentityRawFileList = 9,
        kIdentityKindCount = 10
    };

    // What makes two support objects the same device. The value depends
    // on the kind: partitions point to their disk's identity (which the
    // partition keeps alive by holding a use of its disk), disks and
    // floppies hold a byte, devices and raw files a text that the support
    // owns, the others a serial. Plain data: copies share the pointers.
    struct T_Identity
    {
        uint32_t kind;
        union {
            uint8_t byte;
            const char* text;
            const T_Identity* disk;
            uint32_t serial;
        } value;
        uint32_t number;

        static T_Identity ofByte(uint32_t kind, uint8_t byte);
        static T_Identity ofText(uint32_t kind, const char* text);
        static T_Identity ofDisk(uint32_t kind, const T_Identity* disk, uint32_t number);
        static T_Identity ofSerial(uint32_t kind, uint32_t serial);

        // Two identities of different kinds, or of a kind above 9, are
        // never equal.
        bool equals(const T_Identity& other) const;
    };

    // A candidate geometry offered to the user; origin 0 is the support's
    // own one.
    struct T_HeadsSectorsNumber
    {
        int origin;
        int sectorsPerTrack;
        int heads;
    };

    // A cylinder-head-sector address; sectors count from 1.
    struct T_Chs
    {
        uint8_t head;
        uint16_t sector;
        uint16_t cylinder;
    };

    typedef BasicArray<Support_Bloc*, Support_Bloc* const> T_SupportList;
    typedef BasicArray<Flux_Bloc*, Flux_Bloc* const> T_FluxList;
    typedef BasicArray<T_HeadsSectorsNumber, T_HeadsSectorsNumber const> T_GeometryList;

    // Sector size 0 and no geometry: the pseudo-supports.
    Support_Bloc();
    Support_Bloc(uint16_t sectorSize, uint64_t firstSector, uint64_t sectorCount,
                 uint64_t sectorsPerTrack, uint64_t heads, uint64_t cylinders,
                 uint32_t chsAccess, uint8_t mediaDescriptor, uint8_t biosDriveNumber);
    Support_Bloc(const Support_Bloc&) = delete;
    Support_Bloc& operator=(const Support_Bloc&) = delete;

    // The virtual operations, in the order of the class's table.

    // One more use; flag 1 (lock) needs the support open, else the program
    // stops. Subclasses override both forms with their own return type.
    virtual Support_Bloc* acquire(unsigned flags);
    virtual const Support_Bloc* acquireConst(unsigned flags) const;
    // Gives back a use taken with the same flags; true when it was the last
    // and the support has been deleted.
    virtual bool release(unsigned flags) const;
    virtual bool usesSupport(const Support_Bloc* other) const;
    virtual T_GeometryList listGeometries();
    // The sub-supports, each acquired for the caller. selectedByOptions,
    // when given, comes back set when the options chose among them.
    virtual T_SupportList listChildren(bool* selectedByOptions);
    virtual T_FluxList buildSaveStreams(bool* selectedByOptions);
    // An owned text of the given text kind, or null.
    virtual char* getText(int kind);
    // Refusal when one of paths is one of the support's names.
    virtual const char* checkRestoreFileLocations(const StringArray& paths) const;
    virtual bool isWritable() const;
    // Refusal when the device that holds path is this support.
    virtual const char* checkFileCreation(const char* path) const;
    // Writes the support's description into the header; returns the
    // support type (byte 16).
    virtual int fillHeaderDescription(EnTete::T_Header* header);
    // The streams that restore the saved element of header (limits may be
    // null) onto this support. error, when given, receives a refusal.
    virtual T_FluxList buildRestoreStreams(const EnTete::T_Header* header,
                                           const EnTete::T_RestoreLimits* limits,
                                           bool* selectedByOptions, const char** error);
    // Records this element as the chosen one in the options.
    virtual void applyOptions();
    virtual void addMountName(uint32_t mountNumber);
    virtual void removeMountName(uint32_t mountNumber);
    // own is false for the name of a sub-support kept on this one.
    virtual void addName(const char* name, bool own);
    virtual void removeName(const char* name);
    // Ends an operation on the support; an owned error text or null. The
    // writes of the operation have reached the medium when it answers null.
    virtual char* complete();
    // True for a support that reaches its own device: failed multi-sector
    // transfers are then retried one sector at a time.
    virtual bool retrySingleSectors() const;
    // True where the medium holds nothing yet (past what a growing raw
    // file has written): no system recognises such a sector, so a held
    // one is not zeroed first, which would grow the file up to it.
    virtual bool holdsNothingAt(uint64_t sector) const;
    // The base does not close the device: device classes call
    // releaseOrClose first in their own destructors.
    virtual ~Support_Bloc();
    virtual void setSectorCount(uint64_t n);
    virtual void setSectorsPerTrack(uint64_t n);
    virtual void setHeads(uint64_t n);
    virtual void setCylinders(uint64_t n);
    virtual void setSectorSize(uint16_t n);
    // The raw device transfers, without checks; count is at most what
    // transferLength answers.
    virtual bool readSectors(uint64_t first, uint32_t count, void* buffer,
                             ErrorCallback callback);
    virtual bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                              ErrorCallback callback);
    // An owned text naming the sector in messages.
    virtual char* sectorAddressText(uint64_t sector) const;
    // Prepares the device for exclusive use; a refusal or null.
    virtual const char* open();
    virtual void close();
    // Makes every sector written so far reach the medium. Null on success,
    // else an owned error text (a message of the tables naming the cause)
    // for the caller to show and free. The base has nothing to flush: held
    // in memory or simulated, its writes are done when they return.
    virtual char* syncWrites();
    // Writes what the element lacks on the medium before its recognition
    // sectors may go out: the zeros up to the end of a new raw file. Null,
    // or an owned text of the failure. The base lacks nothing.
    virtual char* fillUnwritten();

    // An owned text: getText, or an empty text.
    char* getTextOrEmpty(int kind);
    bool hasName(const char* path) const;

    // Opens on first call and takes a lock use on every call that finds
    // the support open; returns the refusal of a failed open, which is kept
    // and never retried. Pair every call with releaseOrClose.
    const char* ensureOpen();
    // The refusal kept from a failed open, or null: why the support
    // cannot be used.
    const char* getOpenRefusal() const { return openError; }
    // Gives back one lock use, or closes when no locker is left. May
    // delete the support when that lock use was its last use.
    void releaseOrClose();

    // Whether a stream of the header filesystem type may work on the
    // support now.
    bool canUseStream(int filesystemType, bool reading) const;

    bool isValidChs(const T_Chs& chs) const;
    uint64_t chsToLba(const T_Chs& chs) const;
    T_Chs lbaToChs(uint64_t sector) const;

    // Reads and writes of [from, from + count) are served from
    // [to, to + count) until the window is set again. A window that does
    // not lie inside the support is refused and clears the window.
    bool setSectorRemap(uint64_t from, uint64_t to, uint64_t count);
    // The sectors that may be written while the support is not open.
    void setWriteWindow(uint64_t first, uint64_t count);
    // Sectors moved by the transfer that starts at first.
    uint32_t transferLength(uint64_t first, uint64_t count) const;

    // The checked transfers: bounds, remap window, chunking and one-sector
    // retries. Every failing sector and bounds error is reported once to
    // callback; failures never stop the program. A failed read without
    // callback leaves zeros from the bad sector to the end of its transfer
    // and reads nothing after it.
    bool readSectorsChecked(uint64_t first, uint64_t count, void* buffer,
                            ErrorCallback callback);
    // Refused on a read-only support, and outside the write window unless
    // unrestricted.
    bool writeSectorsChecked(uint64_t first, uint64_t count, const void* buffer,
                             ErrorCallback callback, bool unrestricted);
    // A destination that takes no write at all (a pulled disk) would
    // otherwise be retried sector by sector to its end, one warning each:
    // once no write has succeeded over kDeadWriteBytes of sectors in a
    // row, single-sector retries stop and this answers an owned text of
    // the failure, for the caller to end the run with; null otherwise.
    // The first kWarnedFailuresInRow sectors of a run of failures are
    // warned one by one, as scattered bad sectors are: with the run's
    // end, all fits on a screen.
    static const uint64_t kDeadWriteBytes = (uint64_t)1 << 20;
    static const uint64_t kWarnedFailuresInRow = 3;
    char* deadDestinationText() const;

    // What streams and drivers write through: unrestricted while the
    // support is open; the mount table hears of the change.
    bool writeSectorsAndNotify(uint64_t first, uint64_t count, const void* buffer,
                               ErrorCallback callback);

    // Locks, each for the program alone, the host device paths among the
    // names from index start on. At the first refusal the paths this call
    // locked are unlocked again and the refusal (a message of the tables)
    // is returned; null when all are locked.
    const char* lockHostDevices(size_t start);
    // Unlocks the host device paths among the names from the last one down
    // to index start.
    void unlockHostDevices(size_t start);

    // The sectors by which systems recognise the element (sector 0, a
    // superblock, a boot sector's copy) hold zeros on the medium while a
    // restore or copy writes the element, so that a pass cut short at any
    // point leaves an element no system takes for whole. Writes aimed at
    // them are kept in memory and reads see what was kept.
    //
    // Adds sector to the hold (a sector past the end is ignored), as a
    // copy (a backup superblock or boot sector) or a primary. The first
    // write zeroes every held sector; one added after it is zeroed at once.
    void holdSector(uint64_t sector, bool copy);
    // Ends the hold. When complete: fills what the element still lacks
    // (fillUnwritten), syncs, writes the held copies, syncs, writes the
    // primaries from the highest sector down to sector 0 with a sync after
    // each, and returns null or an owned text of the first failure; else
    // the zeros stay and null is returned.
    char* releaseHeldSectors(bool complete);
    // A pass holds sectors of the support: its end syncs what it wrote.
    bool isHolding() const { return hold != nullptr; }

    // An owned copy of the label of the filesystem on the support, or null;
    // looked up once and cached until complete or a write.
    char* getVolumeLabel();

    // Called for a support before a restore writes it; the drive letters
    // that need it exist on Windows only.
    static void markHostDriveLetters(Support_Bloc* support);

    // The stream choice. Each opens the support for its time (ensureOpen,
    // then releaseOrClose) and builds only streams that canUseStream
    // allows; a stream returned is owned by the caller.
    //
    // The filesystem save stream of the element: the one "filesystem="
    // names when selectedByOptions is given (it comes back set when the
    // options chose), else the first filesystem found among the candidates
    // of the MBR partition type (0 for elements without one) and -force.
    Flux_Bloc* detectFilesystemStream(bool* selectedByOptions, uint8_t partitionType,
                                      uint64_t bootSectorCount);
    // The boot-sector (type 9) or superblock (10) area. The filesystem
    // found replaces type and count; strict refuses a type it contradicts.
    Flux_Bloc* buildBootSectorStream(int filesystemType, uint64_t bootSectorCount, bool reading,
                                     bool strict);
    // The stream that restores the saved element of header onto this
    // support, or null with the reason in *error (a message of the tables,
    // not freed) when error is given. limits may be null.
    Flux_Bloc* buildRestoreStream(const EnTete::T_Header& header, bool sameDescription,
                                  const EnTete::T_RestoreLimits* limits,
                                  uint64_t bootSectorCount, const char** error);

    const T_Identity& getIdentity() const { return identity; }
    const StringArray& getNames() const { return names; }
    bool isOwnName(size_t index) const { return ownNames[index]; }
    bool isOpened() const { return opened; }
    uint16_t getSectorSize() const { return sectorSize; }
    uint64_t getFirstSector() const { return firstSector; }
    uint64_t getSectorCount() const { return sectorCount; }
    uint64_t getSectorsPerTrack() const { return sectorsPerTrack; }
    uint64_t getHeads() const { return heads; }
    uint64_t getCylinders() const { return cylinders; }
    uint32_t getChsAccess() const { return chsAccess; }
    uint8_t getMediaDescriptor() const { return mediaDescriptor; }
    uint8_t getBiosDriveNumber() const { return biosDriveNumber; }
    // The media byte a filesystem's boot sector gives, learnt at mount.
    void setMediaDescriptor(uint8_t value) { mediaDescriptor = value; }
    // Lets the support be written, or keeps every write and every driver
    // created from now on off it (a support that could not be written
    // stays so through isWritable).
    void setWritable(bool value) { writable = value; }

protected:
    // Frees the cached label and forgets that it was looked up.
    void dropVolumeLabel();

    uint64_t remapFrom;
    uint64_t remapTo;
    uint64_t remapCount;            // 0: no remap window
    uint64_t writeWindowFirst;
    uint64_t writeWindowCount;
    StringArray names;              // host device paths and mount paths
    BasicArray<bool, bool const> ownNames;   // one flag per name
    bool opened;
    const char* openError;          // a message of the tables, never freed
    bool writable;
    T_Identity identity;
    uint16_t sectorSize;
    uint64_t firstSector;           // on the device; 0 for whole devices
    uint64_t sectorCount;
    uint64_t sectorsPerTrack;
    uint64_t heads;
    uint64_t cylinders;
    uint32_t chsAccess;             // 1: no transfer crosses a track end
    uint8_t mediaDescriptor;
    uint8_t biosDriveNumber;
    char* volumeLabel;              // owned, or null
    bool labelLookedUp;
    // A write was asked of the device: its release must flush it.
    bool writtenTo;
    // The run of sectors whose writes failed with no success since.
    uint64_t failedWriteFirst;
    uint64_t failedWriteCount;
    int failedWriteCode;            // errno of its first failure

private:
    void initialise();
    // Counts a failed (or, with failed false, a successful) write of
    // count sectors from first into the current run of failures; a run
    // longer than the warned sectors that ends is summed up to callback.
    void countWriteOutcome(uint64_t first, uint64_t count, bool failed, int code,
                           ErrorCallback callback);
    bool writesLookDead() const;
    // Steps shared by the checked transfers once the request is accepted.
    bool readInBounds(uint64_t first, uint64_t count, unsigned char* buffer,
                      ErrorCallback callback);
    bool readRange(uint64_t first, uint64_t count, unsigned char* buffer,
                   ErrorCallback callback);
    bool writeInBounds(uint64_t first, uint64_t count, const unsigned char* buffer,
                       ErrorCallback callback);
    bool writeRange(uint64_t first, uint64_t count, const unsigned char* buffer,
                    ErrorCallback callback);
    bool insideWriteWindow(uint64_t first, uint64_t count) const;
    // A run of sectors of a transfer split at the remap window.
    struct T_RemapPiece
    {
        uint64_t first;
        uint64_t count;
    };
    // The pieces of a transfer that meets the remap window, in the order
    // of its buffer: before the window, the part inside it moved to the
    // window's target, after it. 0 when the transfer misses the window.
    size_t splitAtRemap(uint64_t first, uint64_t count, T_RemapPiece pieces[3]) const;
    // When the transfer meets the remap window: runs step(first, count,
    // buffer) on each of its pieces with the window suspended, so that
    // they reach the device itself, sets *ok and returns true.
    template <typename Byte, typename Step>
    bool acrossRemap(uint64_t first, uint64_t count, Byte* buffer, Step step, bool* ok);
    // The hold's side of the transfers (SupportRecognitionHold.cpp).
    bool engageHold(ErrorCallback callback);
    bool writeAroundHold(uint64_t first, uint64_t count, const unsigned char* buffer,
                         ErrorCallback callback);
    void overlayHeld(uint64_t first, uint64_t count, unsigned char* buffer);
    // Writes the held copies, or the primaries each followed by a sync,
    // highest sector first: null, or an owned text of the failure.
    char* writeHeld(RecognitionHold* held, bool copies);

    RecognitionHold* hold;          // owned, or null
};

// The use flags a sector stream of the header filesystem type takes on its
// support for as long as it lives.
unsigned streamAccessFlags(int filesystemType, bool reading);

// A host path, as opposed to a mount path of ours; the platform layer
// answers. Linux: not null, begins with "/" and not with "//". Windows: a
// character from 'A' to 'z' and a colon, or "\\?\" first; mount names
// such as "0:" are not.
bool isHostAbsolutePath(const char* path);

#endif
