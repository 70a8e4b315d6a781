// ConsoleDirectoryListing.cpp -- what a file or directory choice shows when
// the typed name is a pattern or a directory, and the absolute form of the
// name finally chosen.
#include "program/console/ConsoleUserInterface.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/Console.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Screen.h"
#include "foundation/Wildcard.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "program/base/ProgramMessages.h"

size_t ConsoleUserInterface::printMatchingEntries(IO_Dir* directory, const char* pattern, bool directoriesOnly,
                                                  bool ignoreCase)
{
    IO_DirIterator* iterator = directory->openIterator();
    if (iterator == nullptr)
        return 0;
    size_t perPage = screenLines > 3 ? (size_t)(screenLines - 2) : 1;
    size_t printed = 0;
    bool stopped = false;
    while (!stopped) {
        IO_DirEntry* entry = iterator->next();
        if (entry == nullptr)
            break;
        bool isDirectory = entry->type == IO_DirEntry::kFileDirectory;
        if ((!directoriesOnly || isDirectory) && matchWildcard(entry->name, pattern, ignoreCase)) {
            printConsole(isDirectory ? "%s/\n" : "%s\n", entry->name);
            if (++printed % perPage == 0) {
                printConsole("%s", messageText(msgConsolePressReturnStop));
                waitForReturn(false, true, &stopped);
            }
        }
        delete entry;
    }
    delete iterator;
    return printed;
}

// A pattern (or nothing) lists the matching entries of its directory; a
// name that is a directory lists it whole when files are chosen. Anything
// else is a name to take, and is not listed. Without a driver of its own
// the choice goes through the mount table, whose split also serves a
// driver's paths: they have the same form.
bool ConsoleUserInterface::listDirectory(const char* input, bool files, IO_Driver* driver)
{
    char* name = nullptr;
    bool directoriesOnly = false;
    char* directoryPath;
    if (input[0] == '\0' || hasWildcard(input)) {
        directoryPath = IO_Wrapper::splitPath(input, &name, &directoriesOnly);
    } else {
        if (!files)
            return false;
        bool isDirectory = strcmp(input, ".") == 0 || strcmp(input, "..") == 0
                           || (driver != nullptr ? driver->checkAccess(input, kAccessDirectory)
                                                 : IO_Wrapper::checkAccess(input, kAccessDirectory));
        if (!isDirectory)
            return false;
        directoryPath = duplicateString(input);
    }
    if (directoryPath == nullptr) {
        printConsole("%s\n", messageText(msgConsoleFilenameNotCorrect));
        free(name);
        return true;
    }
    // An empty last name (nothing typed, or a directory) shows everything.
    const char* pattern = name != nullptr && name[0] != '\0' ? name : "*";
    IO_Dir* directory = driver != nullptr ? driver->openDirectory(directoryPath)
                                          : IO_Wrapper::openDirectory(directoryPath);
    size_t printed = 0;
    if (directory != nullptr) {
        IO_Driver* owner = directory->driver;
        bool ignoreCase = owner != nullptr && (owner->getCapabilities() & kCapNoCase) != 0;
        printed = printMatchingEntries(directory, pattern, directoriesOnly, ignoreCase);
        if (owner != nullptr)
            owner->closeDirectory(&directory);
        else
            delete directory;
    }
    if (printed == 0)
        printConsole("%s: %s.\n", messageText(msgUiTitleInformation), messageText(msgConsoleNoSuchFile));
    free(directoryPath);
    free(name);
    return true;
}

// A driver that cannot tell the absolute form takes the name as typed;
// the mount table's form is canonical on the host, and an empty one is no
// name at all.
char* ConsoleUserInterface::absolutePath(IO_Driver* driver, const char* input)
{
    if (driver == nullptr) {
        char* path = duplicateString(input);
        IO_Wrapper::makeAbsolutePath(&path);
        if (path != nullptr && path[0] == '\0') {
            free(path);
            path = nullptr;
        }
        return path;
    }
    char* path = driver->getAbsolutePath(input);
    return path != nullptr ? path : duplicateString(input);
}
