// Flux_Bloc.h -- sector stream: reads an element's sectors on save, writes
// them back on restore, with the 16-byte block header of filesystem streams.
#ifndef TARVELKIT_IMAGING_SUPPORTS_FLUX_BLOC_H
#define TARVELKIT_IMAGING_SUPPORTS_FLUX_BLOC_H

#include <cstddef>
#include <cstdint>

#include "imaging/streams/BlockHeader.h"
#include "imaging/streams/Flux.h"

class Sector2StreamOffset;
class StringArray;
class Support_Bloc;

// The direction is fixed at construction: a save stream (reading) reads its
// support and produces bytes, a restore stream consumes bytes and writes
// them. This class moves every sector of the support in order; subclasses
// change what is moved.
//
// read and write move whole sectors only: a partial sector stays with the
// caller and is offered again with the next data. Data beyond the last
// sector is never consumed, so the copy loop reports it as remaining.
//
// A stream holds one use of its support, taken with the access flags of
// its filesystem type and direction, for as long as it lives.
class Flux_Bloc : public Flux
{
public:
    // Bits of the flags, written to header byte 14 (the filesystem option).
    enum {
        kFlagOnItself = 1,       // the element is saved onto itself
        kFlagWithoutSwap = 2,    // swap files are left out
        kFlagBlockHeader = 4     // the data begin with the block header
    };

    static const size_t kBlockHeaderBytes = ::kBlockHeaderBytes;

    // filesystemType: the header filesystem type 0-11 this stream carries.
    Flux_Bloc(Support_Bloc* support, int filesystemType, bool reading, bool sameDescription);
    // Takes its own use of the support and shares the sector map.
    Flux_Bloc(const Flux_Bloc& other);
    Flux_Bloc& operator=(const Flux_Bloc&) = delete;
    // Gives the support's use back; the sector map is not deleted.
    ~Flux_Bloc() override;

    char* getDescription(int kind) override;
    uint64_t getSize() override;
    uint64_t getPosition() override;
    const char* checkFileCreation(const char* path, int purpose) override;
    const char* checkRestoreFiles(const StringArray& names) override;
    void fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) override;
    void applyOptions() override;
    void startRead() override;
    void startWrite() override;
    uint64_t read(void* buffer, size_t capacity) override;
    uint64_t write(const void* data, size_t length) override;
    char* endRead() override;
    char* endWrite() override;

    // A new stream of the same class, copy of this one, owned by the caller.
    virtual Flux_Bloc* clone();
    virtual uint64_t getSectorCount();
    // The support's names; not freed by the caller.
    virtual const StringArray& getSupportNames();
    virtual bool canSaveOnItself();
    virtual bool canLeaveOutSwap();
    virtual bool allowsSaveOnItself();
    // Attaches the map of a mapping pass (not owned), or detaches it with
    // null. With a map a restore stream records where sectors lie and
    // writes nothing.
    virtual void setSectorMap(Sector2StreamOffset* map);
    // After a mapping pass, before the stream is deleted.
    virtual void endMapping();
    virtual uint64_t getMinimumRestoreSize();
    virtual uint64_t getMaximumRestoreSize();
    // Puts the sectors by which systems recognise the element on hold at
    // the start of a write pass (holdSector). The base holds sector 0, and
    // for a disk its GPT header; filesystems add theirs.
    virtual void holdRecognitionSectors();

    // Keeps a copy of name; null clears it.
    void setSwapDirectory(const char* name);
    // The producing side of the block header, at the start of every read:
    // the header bytes not yet given that fit, or 0.
    uint64_t writeBlockHeader(void* buffer, size_t capacity);
    // The consuming side, at the start of every write: the bytes taken.
    // The header is checked when its 16th byte arrives, whatever the pieces.
    uint64_t readBlockHeader(const void* data, size_t length);
    // 16 when the flags carry the block header, else 0.
    uint64_t getBlockHeaderSize() const;
    // Null when sectors done equals getSectorCount, else an owned text.
    char* checkSectorCount();
    // Stops the stream when the bytes it took differ from its block
    // header's size.
    void checkDataLength();
    // A header CRC that does not match stops the restore, unless -nocrc
    // turns it into a report to the error callback.
    void checkHeaderCrc(uint32_t stored, uint32_t computed);
    // The same for a CRC already found wrong.
    void reportBadHeaderCrc();

    Support_Bloc* getSupport() const { return support; }
    int getFilesystemType() const { return filesystemType; }
    bool isReading() const { return reading; }
    bool isSameDescription() const { return sameDescription; }
    uint8_t getFlags() const { return flags; }
    // The program sets bits 0 and 1 on the streams a user chose, and copies
    // header byte 14 into the restore stream of a backup.
    void setFlags(uint8_t value) { flags = value; }
    const char* getSwapDirectory() const { return swapDirectory; }
    Sector2StreamOffset* getSectorMap() const { return sectorMap; }
    uint64_t getSectorsDone() const { return sectorsDone; }

protected:
    // The program-wide empty list of names, for streams whose element has
    // no names of its own.
    static const StringArray& emptyNames();
    uint64_t sectorSizeBytes() const;
    // The use flags this stream holds on its support.
    unsigned accessFlags() const;
    // Holds sector of the support until the pass ends well. Nothing is
    // held in a mapping pass, which writes nothing, nor for an element
    // restored onto itself, whose backup files lie in the element and are
    // read while it is written.
    void holdSector(uint64_t sector);
    // The same for a copy that repair tools fall back on (a backup
    // superblock or boot sector): written before the primaries.
    void holdCopySector(uint64_t sector);
    // The write of a stream with records of its own between the block
    // header and its sectors: the block header, then those records until
    // they are whole, then writeData. Returns the bytes taken and adds them
    // to *position, the stream's count of bytes.
    uint64_t writeThroughOpening(const void* data, size_t length, uint64_t* position);
    // The records a stream writes after the block header and before its
    // sectors. The base has none.
    virtual bool leadingRecordsWhole() const;
    // Takes what it can of the leading records from data (length > 0):
    // the bytes taken.
    virtual uint64_t readLeadingRecords(const unsigned char* data, size_t length);
    // What follows the opening: data and length as write got them, used
    // the bytes taken so far; returns used with the bytes it takes. The
    // base takes none.
    virtual uint64_t writeData(const unsigned char* data, size_t length, uint64_t used);

    Support_Bloc* support;
    uint64_t sectorsDone;
    uint64_t sizeOverride;        // when not 0, getSize; from the block header
    uint64_t positionOverride;    // when not 0, getPosition
    int filesystemType;
    Sector2StreamOffset* sectorMap;
    bool reading;
    unsigned char blockHeader[kBlockHeaderBytes];
    bool sameDescription;
    char* swapDirectory;          // owned, or null
    uint64_t headerBytesDone;     // 0 to 16
    uint8_t flags;
    bool holding;                 // this stream put sectors of its support on hold
};

#endif
