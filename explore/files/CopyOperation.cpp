// CopyOperation.cpp -- the state of the running copy and the pieces that
// copying and removing share: questions, cancel, path buffers, reports.
#include "explore/files/CopyOperation.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/StringArray.h"
#include "foundation/TransferSizing.h"
#include "foundation/UserInterface.h"
#include "foundation/Wildcard.h"
#include "host/TransferLimits.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Wrapper.h"

// Holds the state of the one running copy, plus the helpers that copying and removing share.
// beginCopy sets copyState's overwrite flags from the option bits, opens the file report and
// allocates the transfer buffer. endCopy closes the report, releases the buffer and the path
// buffers, and empties the directory stacks, so the two calls must come in pairs. askOverwrite
// reads and updates the All/None flags, so the same question is asked again only while no flag
// answers it. Each report helper adds one line and answers false, so a caller can return its
// result as a failure.
CopyOperation copyState;

namespace {

// The name cut in its middle with "..." to fit the screen's width less two.
char* shortenForScreen(const char* name)
{
    // With no user interface the width is 78; otherwise it is the area's columns less two, or 3
    // when there are 5 columns or fewer. Example: x1 0, x2 79 gives 80 columns and a width of 78.
    size_t width = 78;
    if (currentUserInterface != nullptr) {
        ZoneEcran area = currentUserInterface->getScreenArea();
        int columns = area.x2 - area.x1 + 1;
        width = columns > 5 ? (size_t)(columns - 2) : 3;
    }
    size_t length = strlen(name);
    if (length <= width)
        return duplicateString(name);
    // Example: width 10 and a name of 20 characters give kept 7, head 3 and tail 4, so the first 3
    // and last 4 characters sit around "...", 10 characters in all. A width of 3 leaves only
    // "...".
    size_t kept = width > 3 ? width - 3 : 0;
    size_t head = kept / 2;
    size_t tail = kept - head;
    char* text = (char*)allocMemory(width + 1);
    memcpy(text, name, head);
    memcpy(text + head, "...", 3);
    memcpy(text + head + 3, name + length - tail, tail);
    text[head + 3 + tail] = '\0';
    return text;
}

// Takes ownership of text and frees it even when there is no interface to show it.
bool addLine(char* text)
{
    if (currentUserInterface != nullptr)
        currentUserInterface->addReportLine(text);
    free(text);
    return false;
}

}  // namespace

bool askOverwrite(const char* readOnlyQuestion, const char* question, const char* name,
                  bool readOnly, bool* allReadOnly, bool* all, bool* noneReadOnly, bool* none,
                  bool* cancelled)
{
    // A read-only entry is answered by the read-only pair of flags, any other entry by the plain
    // pair.
    if (readOnly ? *allReadOnly : *all)
        return true;
    if (readOnly ? *noneReadOnly : *none)
        return false;
    // The format receives the shortened name after a newline, then an empty string.
    char* shown = shortenForScreen(name);
    char* shortened = (char*)allocMemory(strlen(shown) + 2);
    shortened[0] = '\n';
    strcpy(shortened + 1, shown);
    free(shown);
    char* text = formatAllocated(readOnly ? readOnlyQuestion : question, shortened, "");
    free(shortened);
    // Without a user interface the answer 4 falls to the default case, which cancels.
    int answer = currentUserInterface != nullptr ? currentUserInterface->askYesNoAll(text) : 4;
    free(text);
    switch (answer) {
    case 0:
        return true;
    case 1:
        return false;
    // All on a read-only entry sets both flags; on an ordinary entry it sets only the plain one,
    // so read-only entries are still asked about.
    case 2:
        *all = true;
        if (readOnly)
            *allReadOnly = true;
        return true;
    // None always skips read-only entries from now on; given on an ordinary entry, it skips
    // ordinary ones too.
    case 3:
        *noneReadOnly = true;
        if (!readOnly)
            *none = true;
        return false;
    default:
        *cancelled = true;
        return false;
    }
}

void confirmCancel(bool* cancelled)
{
    UserInterface* ui = currentUserInterface;
    // Asks only when not yet cancelled and Escape was pressed; answering no leaves cancelled as it
    // was.
    if (*cancelled || ui == nullptr || !ui->isEscapePressed())
        return;
    if (ui->askQuestion(messageText(msgFilesConfirmation), messageText(msgFilesConfirmCancel),
                        nullptr, false))
        *cancelled = true;
}

void appendPathComponent(char** path, size_t* capacity, const char* component)
{
    size_t length = *path != nullptr ? strlen(*path) : 0;
    // Example: "a" plus "b" gives "a/b", and "a/" plus "b" also gives "a/b"; an empty path takes
    // the component with no slash.
    bool separator = length > 0 && (*path)[length - 1] != '/';
    size_t needed = length + (separator ? 1 : 0) + strlen(component) + 1;
    if (*path == nullptr || needed > *capacity) {
        // Doubles from the current capacity, or from 256, until it fits. Example: capacity 256 and
        // needed 300 give 512.
        size_t grown = *capacity > 0 ? *capacity : 256;
        while (grown < needed)
            grown *= 2;
        *path = (char*)reallocMemory(*path, grown);
        // A newly allocated buffer must be terminated before strcat appends to it.
        if (length == 0)
            (*path)[0] = '\0';
        *capacity = grown;
    }
    if (separator)
        strcat(*path, "/");
    strcat(*path, component);
}

// Cuts as many characters as component has, then one slash, without comparing the text. Example:
// "a/b" less "b" gives "a".
void removePathComponent(char* path, const char* component)
{
    if (path == nullptr)
        return;
    size_t length = strlen(path);
    size_t cut = strlen(component);
    if (cut > length)
        cut = length;
    length -= cut;
    if (length > 0 && path[length - 1] == '/')
        --length;
    path[length] = '\0';
}

void resetPath(char** path, size_t* capacity)
{
    // An existing buffer is emptied but keeps its capacity.
    if (*path == nullptr) {
        *capacity = 256;
        *path = (char*)allocMemory(*capacity);
    }
    (*path)[0] = '\0';
}

bool isDotName(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool collectMatchingNames(Driver* driver, Repertoire_Driver* directory, const char* word,
                          const char* pattern, bool trailingSlash, bool everyName,
                          bool ignoreCase, StringArray* names)
{
    // Cleared first, so errorCode after the loop reflects only this reading.
    driver->clearError();
    IO_DirIterator* iterator = directory->openIterator();
    IO_DirEntry* entry = nullptr;
    while (iterator != nullptr && (entry = iterator->next()) != nullptr) {
        bool typeFits = !trailingSlash || entry->type == IO_DirEntry::kFileDirectory;
        // An empty pattern takes every name only with everyName; otherwise matchWildcard decides.
        bool nameFits = (pattern[0] == '\0' && everyName)
                        || matchWildcard(entry->name, pattern, ignoreCase);
        if (typeFits && nameFits && !isDotName(entry->name))
            names->add(entry->name);
        delete entry;
    }
    bool ok = true;
    // An error while reading gives a report against word, and false.
    if (driver->errorCode != 0)
        ok = reportDriverError(driver, messageText(msgFilesNotFullyAnalyzed), word);
    delete iterator;
    return ok;
}

bool reportDriverError(IO_Driver* driver, const char* format, const char* name)
{
    // A null driver reports the mount table's error.
    if (driver == nullptr)
        return reportWrapperError(format, name);
    return addLine(driver->formatErrorMessage(format, name, false, 0));
}

bool reportWrapperError(const char* format, const char* name)
{
    return addLine(IO_Wrapper::formatErrorMessage(format, name, false, 0));
}

bool reportNamed(const char* format, const char* name)
{
    return addLine(formatAllocated(format, name));
}

bool closeDriverDirectoryWithReport(Driver* driver, Repertoire_Driver** directory,
                                    const char* name, bool* cancelled)
{
    // A directory that is not open counts as closed; a failed close reports the error and cancels
    // the copy.
    if (*directory == nullptr)
        return true;
    if (driver->closeDriverDirectory(directory))
        return true;
    reportDriverError(driver, messageText(msgFilesCloseDirectory), name);
    *cancelled = true;
    return false;
}

bool closeDirectoryWithReport(IO_Dir** directory, const char* name, bool* cancelled)
{
    if (*directory == nullptr)
        return true;
    if (IO_Wrapper::closeDirectory(directory))
        return true;
    reportWrapperError(messageText(msgFilesCloseDirectory), name);
    *cancelled = true;
    return false;
}

bool isSpecialEntry(const IO_FileRights& rights)
{
    bool readOnly = false, hidden = false, system = false, archive = false;
    rights.getDos(&readOnly, &hidden, &system, &archive);
    // The archive flag does not make an entry special.
    return readOnly || hidden || system;
}

void clearSpecialFlags(IO_FileRights* rights)
{
    bool readOnly = false, hidden = false, system = false, archive = false;
    rights->getDos(&readOnly, &hidden, &system, &archive);
    rights->setDos(false, false, false, archive);
}

void beginCopy(Driver* driver, int options)
{
    copyState.driver = driver;
    copyState.cancelled = false;
    copyState.overwriteAll = false;
    copyState.overwriteNone = false;
    copyState.overwriteAllReadOnly = false;
    copyState.overwriteNoneReadOnly = false;
    // Keep wins over Force when both are given.
    if (options & kCopyKeep) {
        copyState.overwriteNone = true;
        copyState.overwriteNoneReadOnly = true;
    } else if (options & kCopyForce) {
        copyState.overwriteAll = true;
        copyState.overwriteAllReadOnly = true;
    }
    // Example: Force with KeepSpecial leaves overwriteAll set but skips read-only entries without
    // asking.
    if (options & kCopyKeepSpecial) {
        copyState.overwriteNoneReadOnly = true;
        copyState.overwriteAllReadOnly = false;
    }
    copyState.append = (options & kCopyAppend) != 0;
    copyState.appendDestination = nullptr;
    copyState.checkedDriver = nullptr;
    if (currentUserInterface != nullptr)
        currentUserInterface->openFileReport(true, (options & kCopyVerbose) != 0,
                                             (options & kCopyPaged) != 0);
    copyState.bufferSize = roundTransferSize(0x8000, 8);
    copyState.buffer.allocate(copyState.bufferSize, ioBufferAlignment());
}

void checkCopyDirectory()
{
    // Null when the mount table's checks refuse the current directory.
    copyState.checkedDriver = IO_Wrapper::getDriverForChange(".", nullptr);
}

void endCopy()
{
    copyState.checkedDriver = nullptr;
    copyState.buffer.release();
    // The report is told whether the copy ran without being cancelled.
    if (currentUserInterface != nullptr)
        currentUserInterface->closeFileReport(!copyState.cancelled);
    copyState.driver = nullptr;
    free(copyState.appendDestination);
    copyState.appendDestination = nullptr;
    free(copyState.sourcePath);
    free(copyState.destinationPath);
    free(copyState.destinationDirectory);
    // Null pointers and zero capacities make the next appendPathComponent or resetPath allocate
    // afresh.
    copyState.sourcePath = copyState.destinationPath = copyState.destinationDirectory = nullptr;
    copyState.sourceCapacity = copyState.destinationCapacity = 0;
    copyState.sourceDirectories.removeAll();
    copyState.destinationDirectories.removeAll();
}
