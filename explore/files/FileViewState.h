// FileViewState.h -- what one file view of exploration keeps between the
// commands of its window: the file, its path and stream, the last search
// and position, and whether the explored support was written.
#ifndef TARVELKIT_EXPLORE_FILES_FILE_VIEW_STATE_H
#define TARVELKIT_EXPLORE_FILES_FILE_VIEW_STATE_H

#include <cstddef>
#include <cstdint>

#include "imaging/io/IO_DirEntry.h"

class Driver;
class IO_File;

class FileViewState
{
public:
    FileViewState();
    // Frees the owned texts and bytes and closes a file still open, through
    // its driver.
    ~FileViewState();
    FileViewState(const FileViewState&) = delete;
    FileViewState& operator=(const FileViewState&) = delete;

    // Closes the file when one is open; false when its close failed (the
    // driver's error is then set), the file being gone all the same.
    bool closeFile();
    // Replaces the owned path and stream (either may be null).
    void setPath(char* newPath, bool hasMount);
    void setStream(char* newStream);
    // Returns the owned window title: the path, followed by the stream's
    // name in braces when one was chosen.
    char* makeTitle() const;

    Driver* driver;              // the explored filesystem, not owned
    bool written;                // the explored support was written
    char* searchText;            // owned, null before the first search
    bool ignoreCase;
    bool fromStart;
    char* path;                  // owned: directory and name, with the mount path when mounted
    bool pathHasMount;
    uint64_t lastPosition;       // last line or byte entered, 0 before any
    char* stream;                // owned name of the chosen stream, null for the default one
    IO_DirEntry::T_FileType entryType;
    uint64_t size;               // of the chosen stream
    uint8_t* searchBytes;        // owned (C allocator), last bytes searched in the hexadecimal view
    size_t searchLength;
    IO_File* file;               // open while the hexadecimal view shows it
};

#endif
