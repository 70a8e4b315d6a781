// Fichier.h -- the backup file set: one data stream stored in numbered
// files, each opened by its header, chained to the file before it.
#ifndef TARVELKIT_IMAGING_BACKUP_FICHIER_H
#define TARVELKIT_IMAGING_BACKUP_FICHIER_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"
#include "imaging/backup/Support_Octet.h"

class IO_Driver;
class IO_File;
class Fichier;

// Called when the next file must become current; its result is handed
// back. The writing form creates the file of index getFileIndex() and
// gives it with setCurrentFile, then its maximum size with setDataSize.
// The reading form opens it, reads and checks its header against
// getHeader() (already advanced past the file just finished) and gives
// the header with setHeader, without a record.
typedef int (*FichierCallback)(Fichier* set);

// Receives each file of the set for the simulation's file list: where its
// data begin in the file, their size, the file's name.
typedef void (*FichierRecorder)(int dataStart, uint32_t dataSize, const char* name);

// Writing cuts the stream into files of the given maximum size, header and
// record included; each file is written first with a provisional header
// (zero marks and version, its capacity in dataSize) that is rewritten
// once the file is complete. The data CRC of a file runs from the first
// data byte of the set to its own last one, never restarted per file.
class Fichier : public Support_Octet
{
public:
    // name and file are the first file's, or null; name is copied and
    // made absolute. Any callback may be null.
    Fichier(uint8_t filesystemType, const char* name, IO_File* file,
            FichierCallback nextFileCallback, ErrorCallback messageCallback,
            FichierCallback fileChangeCallback);
    // Closes the current file and frees its name unless they belong to the
    // random-access arrays. The arrays' open files are closed by closeAll.
    ~Fichier() override;

    // Kind 0: the current name; kind 5: "File n %u" and the name.
    char* getDescription(int kind) override;
    bool isAtEnd() override;
    bool readHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) override;
    uint64_t getFileDataSize() override;
    uint64_t getFilePosition() override;
    void applyOptions() override;
    const char* checkFileCreation(const char* path) override;
    const char* checkRestoreFiles(const StringArray& names) override;
    // Copies this set's dataSize (the file capacity while writing).
    void fillHeader(EnTete::T_Header* header) override;
    char* startRead() override;
    char* startWrite() override;
    uint64_t read(void* buffer, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    // Checks that the current file is the last, complete, with its CRC.
    char* endRead() override;
    // Completes the current file as the last one.
    char* endWrite() override;
    // Reads the headers of every file without their data, then reopens the
    // first file. The first file must be current with its header set.
    int prepareRandomAccess(bool recordFiles) override;
    void setSequentialMode() override;
    void closeAll() override;
    char* seek(uint64_t offset) override;
    uint64_t getPosition() override;
    uint64_t getDataSize() override;
    bool keepCopy() override;
    bool returnToCopy() override;
    bool hasRestoreLimits() override;
    bool copyState(Support_Octet* destination, Support_Octet* source) override;

    // Makes file current, closing the one before; the name is copied
    // absolute when it differs.
    void setCurrentFile(const char* name, IO_File* file);
    // The current file's capacity from its maximum size in bytes (at least
    // 1024): less the header, and less the record in a first file that
    // carries one.
    void setDataSize(uint32_t maximumFileSize);
    // The current file was made by this run: until a header is written
    // into it, deleting the set or the final flush of a stopped run
    // removes it, so that no empty file is left behind.
    void markCurrentFileCreated();
    // Removes the marked files of every set; run by the final flush.
    static void removeUnwrittenFiles();

    uint32_t getFileIndex() const { return fileIndex; }
    const char* getCurrentName() const { return currentName; }
    IO_File* getCurrentFile() const { return currentFile; }
    // A sequential pass; collecting the headers of all files; random
    // access in its first pass, CRCs checked; random access without CRC
    // (while a parked copy exists, or once the first pass is over).
    enum AccessMode { kSequential, kCollecting, kRandomChecked, kRandomUnchecked };
    AccessMode getAccessMode() const { return accessMode; }
    uint32_t getRunningCrc() const { return runningCrc; }
    size_t getKnownFileCount() const { return headers.getSize(); }

    // Where prepareRandomAccess sends the files when asked to record them.
    static void setRecorder(FichierRecorder recorder);

private:
    int demanderFichierSuivant();
    char* seekPastHeader();
    char* writeProvisionalHeader();
    bool readData(void* buffer, size_t length);
    bool writeData(const void* data, size_t length);
    // Writes what of the carry and data fills whole copy pieces of the
    // file, and carries the rest to the next call.
    bool writeWholePieces(const uint8_t* data, size_t length);
    // Writes the carried bytes, before the file is completed.
    bool flushCarry();
    char* completeFile(bool last);
    char* finishReadFile(bool expectLast);
    // Header bytes before the data: 104, or 124 with the record.
    uint32_t headerBytes();
    // The file-error message of driver (or an unknown error) for the
    // current name; an owned text.
    char* fileError(const char* format, IO_Driver* driver);
    // Returns an owned text: a problem found at the end of the current
    // file, with the file's name.
    char* namedReadProblem(const char* problem);
    [[noreturn]] void failTransfer(char* message, const char* format);
    // A write, flush or close of the set failed: the set is taken away
    // (see discardWrittenSet), then the run stops with message, or with
    // the current file's write error when it is null.
    [[noreturn]] void failWrite(char* message);
    // Removes the file being written and the set's first file, so that
    // what a failed save leaves is never taken for a whole set.
    void discardWrittenSet();
    // Syncs the directory of the current file, so that its name outlasts
    // a power cut; null, or an owned write-error text.
    char* syncCurrentDirectory(IO_Driver* driver);
    // Lets go of a current file and name that the set owns.
    void dropOwnedFile();
    // Takes the set out of the list of sets with a marked file.
    void forgetUnwrittenFile();
    // Closes and removes the marked file.
    void removeUnwrittenFile();

    uint64_t positionInFile;
    // Data accepted but not yet written: they lie at the end of the file's
    // data, short of the next piece boundary. Owned, allocated on the
    // first write.
    uint8_t* carry;
    size_t carryLength;
    IO_File* currentFile;
    char* currentName;
    StringArray fileNames;
    BasicArray<IO_File*, IO_File* const> files;
    BasicArray<EnTete::T_Header, EnTete::T_Header const> headers;
    FichierCallback nextFileCallback;
    ErrorCallback messageCallback;
    FichierCallback fileChangeCallback;
    uint32_t fileIndex;
    uint32_t runningCrc;
    AccessMode accessMode;
    bool started;
    bool borrowed;
    bool switching;
    bool currentCreated;      // marked: made by the run, no header yet
    char* firstName;          // owned: the first file of a set being written
    Fichier* nextUnwritten;   // the list of sets with a marked file
};

#endif
