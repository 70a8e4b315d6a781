// Flux.h -- root of every stream: the two error callbacks, the stream kind
// and the operations that the copy loop, the choice windows and the
// progress display drive.
#ifndef TARVELKIT_IMAGING_STREAMS_FLUX_H
#define TARVELKIT_IMAGING_STREAMS_FLUX_H

#include <cstddef>
#include <cstdint>

#include "imaging/backup/EnTete.h"
#include "imaging/backup/ErrorCallbacks.h"

class StringArray;

// A source stream produces bytes with read, a destination consumes them
// with write. The copy loop calls startRead of the source, startWrite of the
// destination, then read and write until read answers 0, then endRead and
// endWrite.
class Flux
{
public:
    enum {
        kKindSectors = 0,   // Flux_Bloc
        kKindBytes = 1      // Flux_Octet
    };

    // Both callbacks start as fatal stops (call tree shown, status 1).
    explicit Flux(int streamKind);
    // Copies the callbacks and the kind.
    Flux(const Flux& other);
    Flux& operator=(const Flux&) = delete;
    virtual ~Flux();

    // Returns an owned text for a window or file of the given kind, or null.
    virtual char* getDescription(int kind) = 0;
    // Bytes of the stream's data, and bytes done so far.
    virtual uint64_t getSize() = 0;
    virtual uint64_t getPosition() = 0;
    // Whether a file may be created at path while this stream runs: purpose 0
    // just before a backup file is created or overwritten, 1 for a directory
    // or a first look at an existing file. Returns null or a message of the
    // tables (not freed).
    virtual const char* checkFileCreation(const char* path, int purpose) = 0;
    // Whether the backup files named may be read while this stream writes
    // its element. Returns null or a message of the tables (not freed).
    virtual const char* checkRestoreFiles(const StringArray& names) = 0;
    // Fills this stream's fields of a backup header and, when record is not
    // null, of the restore-limits record.
    virtual void fillHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) = 0;
    virtual void setErrorCallback(ErrorCallback callback);
    virtual void setFatalErrorCallback(FatalErrorCallback callback);
    // Records the stream's settings in the options object, so that an
    // options file written afterwards repeats them.
    virtual void applyOptions() = 0;
    virtual void startRead() = 0;
    virtual void startWrite() = 0;
    // Places up to capacity bytes in buffer; 0 only at the end of the data.
    virtual uint64_t read(void* buffer, size_t capacity) = 0;
    // Consumes bytes from the start of data; may take fewer than length.
    virtual uint64_t write(const void* data, size_t length) = 0;
    // End of a pass: null, or an owned text for the caller to show and free.
    virtual char* endRead() = 0;
    virtual char* endWrite() = 0;
    // Bytes of copy buffer the stream wants: twice the transfer unit.
    virtual uint64_t getMemoryNeeded();

    // Hands text and code to the fatal-error callback; when there is none,
    // or it returns, the program ends as an unexpected call.
    [[noreturn]] void callFonctionErreurFatale(const char* text, uint32_t code) const;

    int getStreamKind() const { return streamKind; }
    ErrorCallback getErrorCallback() const { return errorCallback; }
    FatalErrorCallback getFatalErrorCallback() const { return fatalErrorCallback; }

protected:
    ErrorCallback errorCallback;
    FatalErrorCallback fatalErrorCallback;
    int streamKind;
};

#endif
