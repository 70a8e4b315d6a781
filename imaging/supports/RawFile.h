// RawFile.h -- the plain file under a raw-file support: the sectors of an
// element byte for byte, read, written, grown with zeros and closed.
#ifndef TARVELKIT_IMAGING_SUPPORTS_RAW_FILE_H
#define TARVELKIT_IMAGING_SUPPORTS_RAW_FILE_H

#include <cstddef>
#include <cstdint>

class IO_Driver;
class IO_File;
class StringArray;
class Support_Bloc;

// A growing raw file is one the program created for a restore: it starts
// empty and grows while the element is written into it, the gaps filled
// with zeros; finish completes it with zeros up to the element's size, but
// only when something was written. Nothing is ever written beyond the
// element's size.
//
// Invariant of a growing file: currentLength is the end of the file's
// data, so every byte below it is either written data or a zero of the
// fill, and no write or fill ever starts past it.
class RawFile
{
public:
    // Takes the open file (closed and deleted by the destructor) and one use
    // of its driver; name is copied.
    RawFile(const char* name, IO_File* file, uint64_t totalSize, bool growing);
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    // Completes the file, closes it and gives back the driver's use; a
    // failure is shown through the raw files' message call-back.
    ~RawFile();

    // True when the whole length came back.
    bool read(uint64_t offset, size_t length, void* buffer);
    // True when every byte was written; false, with nothing written, for a
    // range that passes the element's end.
    bool write(uint64_t offset, size_t length, const void* buffer);
    // Fills a growing file to its full size when something was written,
    // then flushes. False when either failed.
    bool finish();
    // The fill alone: null, or an owned text of the failure.
    char* fillToEnd();
    // Null once what was written into the file has reached the host's
    // medium (nothing to do for a file open read-only), else an owned text
    // of the failure.
    char* sync();
    // The end of an operation on the support: baseText (owned, may be
    // null) is its support's own answer. Returns it when the file could be
    // finished, else frees it and returns an owned text of the failure.
    // A file written to is closed (its close checked, before any success
    // is told), its directory synced when this run made it, then opened
    // again for what may follow.
    char* complete(char* baseText);

    // The root of the file's path is one of the support's names.
    bool isOnSupport(const Support_Bloc* support) const;
    // The refusal of a restore when the root of the file's path is one of
    // paths (the backup files being read), else null.
    const char* checkBackupLocations(const StringArray& paths) const;
    // Gives back one use of the driver.
    void releaseDriverUse();
    // One more use of the driver, for a use taken on the support.
    void acquireDriverUse();

    const char* getFileName() const { return fileName; }
    IO_File* getFile() const { return file; }
    IO_Driver* getDriver() const { return driver; }
    uint64_t getTotalSize() const { return totalSize; }
    uint64_t getCurrentLength() const { return currentLength; }
    bool isGrowing() const { return growing; }
    // A growing file holds nothing yet at offset: its data end below it.
    bool holdsNothingAt(uint64_t offset) const { return growing && offset >= currentLength; }
    // The open mode of the file (0: read only).
    unsigned getOpenMode() const;

    // This run made the file: until keepCreatedRawFiles it is removed when
    // the support closes it, or at exit when the run stops with it still
    // open, so a refused or failed restore leaves no file behind that could
    // pass for the element.
    void markCreatedByRun();
    // Closes and removes such a file, which then leaves the list.
    void discardMadeFile();

private:
    friend void keepCreatedRawFiles();
    // Places the file at offset, seeking only when it is elsewhere.
    bool moveTo(uint64_t offset);
    // Writes zeros from currentLength up to end (at most totalSize).
    bool fillWithZeros(uint64_t end);
    // An owned text of the root of the file's path, or null.
    char* rootOfPath() const;
    // Takes the file off the list of unwritten files made by this run.
    void forgetUnwritten();
    // Closes the finished file, checking the close, syncs the directory of
    // a file this run made and opens the file again; an owned text of the
    // failure, or null.
    char* closeAndReopen();

    uint64_t totalSize;
    uint64_t currentLength;
    char* fileName;          // owned
    IO_File* file;           // owned
    IO_Driver* driver;       // one use held
    bool growing;
    bool busy;
    bool createdUnwritten;   // made by this run, its element not yet whole
    bool createdByRun;       // made by this run: its directory is synced
    RawFile* nextUnwritten;  // the list of such files
};

// The texts that disk and drive raw files share (kinds 0, 1, 4, 5, 6 and
// 14): an owned text, or null for the kinds the support's base answers.
// bytes is the element's size.
char* rawFileText(int kind, bool diskImage, const char* fileName, uint64_t bytes);

#endif
