// FileViewState.cpp -- the state of one file view.
#include "explore/files/FileViewState.h"

#include <cstdlib>

#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "imaging/io/IO_File.h"

// Case is ignored and searches start from the beginning until a dialog changes them.
FileViewState::FileViewState()
    : driver(nullptr), written(false), searchText(nullptr), ignoreCase(true), fromStart(true),
      path(nullptr), pathHasMount(false), lastPosition(0), stream(nullptr),
      entryType(IO_DirEntry::kFileOther), size(0), searchBytes(nullptr), searchLength(0), file(nullptr)
{
}

FileViewState::~FileViewState()
{
    closeFile();
    free(searchText);
    free(path);
    free(stream);
    free(searchBytes);
}

bool FileViewState::closeFile()
{
    // Having no open file counts as a successful close.
    if (file == nullptr)
        return true;
    // The driver's closeFile receives the field's address and decides success.
    return file->driver->closeFile(&file);
}

void FileViewState::setPath(char* newPath, bool hasMount)
{
    free(path);
    path = newPath;
    pathHasMount = hasMount;
}

void FileViewState::setStream(char* newStream)
{
    free(stream);
    stream = newStream;
}

char* FileViewState::makeTitle() const
{
    const char* shown = path != nullptr ? path : "";
    if (stream == nullptr)
        return duplicateString(shown);
    // Path "/docs/a.txt" with stream "meta" gives "/docs/a.txt{meta}"; with no path it gives
    // "{meta}".
    return formatAllocated("%s{%s}", shown, stream);
}
