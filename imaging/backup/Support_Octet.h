// Support_Octet.h -- the store of bytes under a byte stream: one data
// stream with the header of the backup set it belongs to.
#ifndef TARVELKIT_IMAGING_BACKUP_SUPPORT_OCTET_H
#define TARVELKIT_IMAGING_BACKUP_SUPPORT_OCTET_H

#include <cstddef>
#include <cstdint>

#include "imaging/backup/EnTete.h"
#include "imaging/backup/ErrorCallbacks.h"

class StringArray;

// The backup file set (Fichier) is the one implementation. Failures of the
// data transfer itself are fatal (callFonctionErreur); failures at the
// start and end of a pass and of seeking come back as owned texts.
class Support_Octet
{
public:
    // The header starts zeroed but for its filesystem type, so that
    // hasRestoreLimits answers before any header is read or set.
    explicit Support_Octet(uint8_t filesystemType);
    Support_Octet(const Support_Octet&) = delete;
    Support_Octet& operator=(const Support_Octet&) = delete;
    // Frees the record and deletes a parked copy never returned to.
    virtual ~Support_Octet();

    // Returns an owned text of the given kind, or null.
    virtual char* getDescription(int kind);
    // The current file is the last of the set and all its data were passed.
    virtual bool isAtEnd() = 0;
    // Reads the current file's header and, for a type with restore limits,
    // the record after it when record is not null.
    virtual bool readHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) = 0;
    // dataSize of the current file, and data bytes passed in it.
    virtual uint64_t getFileDataSize() = 0;
    virtual uint64_t getFilePosition() = 0;
    virtual void applyOptions();
    // null, or a message of the tables (not freed) refusing the path.
    virtual const char* checkFileCreation(const char* path);
    // null, or a message of the tables (not freed) refusing to restore onto
    // the element of these names.
    virtual const char* checkRestoreFiles(const StringArray& names);
    // Completes a header with what the support knows.
    virtual void fillHeader(EnTete::T_Header* header) = 0;
    // Start and end of a pass: null, or an owned text.
    virtual char* startRead() = 0;
    virtual char* startWrite() = 0;
    virtual uint64_t read(void* buffer, size_t length) = 0;
    virtual uint64_t write(const void* data, size_t length) = 0;
    virtual char* endRead() = 0;
    virtual char* endWrite() = 0;
    // Collects what random access needs; recordFiles hands every file of
    // the set to the simulation's file list.
    virtual int prepareRandomAccess(bool recordFiles) = 0;
    virtual void setSequentialMode() = 0;
    virtual void closeAll() = 0;
    // Moves to an offset of the data stream: null, or an owned text.
    virtual char* seek(uint64_t offset) = 0;
    // Offset in the data stream, and its whole size (0 while unknown).
    virtual uint64_t getPosition() = 0;
    virtual uint64_t getDataSize() = 0;
    // Parks a copy of the state, and puts it back; false when refused.
    virtual bool keepCopy();
    virtual bool returnToCopy();
    // Whether the current file carries the restore-limits record.
    virtual bool hasRestoreLimits();
    // Copies source's state into destination; with no destination an
    // implementation creates one and records it as this object's keptCopy.
    // The base copies the header only, and refuses without a destination.
    virtual bool copyState(Support_Octet* destination, Support_Octet* source);

    // Copies the header; keeps a copy of record only when the header's file
    // carries one (hasRestoreLimits), else the support holds no record.
    void setHeader(const EnTete::T_Header* newHeader, const EnTete::T_RestoreLimits* record);

    // Hands text and code to the fatal-error callback; when there is none,
    // or it returns, the program ends as an unexpected call.
    [[noreturn]] void callFonctionErreur(const char* text, uint32_t code) const;

    const EnTete::T_Header& getHeader() const { return header; }
    // The record held, or null.
    const EnTete::T_RestoreLimits* getRestoreLimits() const { return restoreLimits; }
    bool hasKeptCopy() const { return keptCopy != nullptr; }

    void setErrorCallback(ErrorCallback callback) { errorCallback = callback; }
    void setFatalErrorCallback(FatalErrorCallback callback) { fatalErrorCallback = callback; }

protected:
    EnTete::T_Header header;                // the current file's header
    EnTete::T_RestoreLimits* restoreLimits; // owned, or null
    Support_Octet* keptCopy;                // owned parked state, or null
    ErrorCallback errorCallback;
    FatalErrorCallback fatalErrorCallback;
};

#endif
