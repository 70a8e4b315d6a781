// DirectoryListing.cpp -- edir and sdir: the entries of one or more
// directories, filtered, sorted across all of them, printed long or short.
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/DirListing.h"
#include "explore/script/ExploreMessages.h"
#include "explore/files/FileMessages.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/Wildcard.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "tui/widgets/SortedRowPosition.h"

namespace {

// The listing being built: four columns, one row per entry kept.
struct T_Listing
{
    // Four parallel arrays: row r is entry r of each. insertRow keeps them in ascending sort
    // order, and reverse order is applied only when the text is written.
    StringArray columns[kRowColumns];
    // The widest size or type tag met so far, grown by formatDirEntry; paddedSize pads every size
    // cell to it.
    size_t width = 0;
    // The key as given, reverse bit included.
    uint32_t sortKey = kSortNone;
};

// The directory a path lists, the pattern its names must match and
// whether only directories are wanted. A null dir means failure; the
// error is then the explored driver's, or the mount table's.
struct T_OpenedPath
{
    // Null when opening failed. The two texts below may still be set then and must be freed.
    IO_Dir* dir = nullptr;
    char* directoryPath = nullptr;
    // Owned. Empty means every name is kept.
    char* pattern = nullptr;
    // Set when the path ended in a slash; only directories are kept then.
    bool trailingSlash = false;
};

T_OpenedPath openListedPath(Driver* driver, const char* path)
{
    T_OpenedPath opened;
    // A path that names an accessible directory and holds no wildcard is listed whole. An empty
    // path, like the one listDirectory uses for the current directory, never takes this route.
    bool direct = *path != '\0' && !hasWildcard(path)
                  && (driver != nullptr ? driver->checkAccess(path, kAccessDirectory)
                                        : IO_Wrapper::checkAccess(path, kAccessDirectory));
    if (direct) {
        // Even when this open fails, both texts are allocated, so the caller frees them in every
        // case.
        opened.dir = driver != nullptr ? driver->openDirectory(path) : IO_Wrapper::openDirectory(path);
        opened.directoryPath = duplicateString(path);
        opened.pattern = duplicateString("");
    } else if (driver != nullptr) {
        // Otherwise the path is split into a directory to open and a pattern for the names in it:
        // by the driver's resolvePath, or by the wrapper's splitPath on the host side.
        opened.dir = driver->resolvePath(path, &opened.directoryPath, &opened.pattern,
                                         &opened.trailingSlash);
    } else {
        opened.directoryPath = IO_Wrapper::splitPath(path, &opened.pattern, &opened.trailingSlash);
        if (opened.directoryPath != nullptr)
            opened.dir = IO_Wrapper::openDirectory(opened.directoryPath);
    }
    return opened;
}

// Where the sort key puts a row: its sort columns, in turn.
size_t sortColumnsOf(uint32_t key, size_t* columns)
{
    // The reverse bit is masked off here. kSortNone, and any other value, yields 0 sort columns.
    // The caller's array needs room for 3.
    switch (key & ~(uint32_t)kSortReverse) {
    case kSortName: columns[0] = kRowName; columns[1] = kRowExtension; return 2;
    case kSortExtension: columns[0] = kRowExtension; columns[1] = kRowName; return 2;
    case kSortSize: columns[0] = kRowSize; columns[1] = kRowName; columns[2] = kRowExtension; return 3;
    case kSortDate: columns[0] = kRowDate; columns[1] = kRowName; columns[2] = kRowExtension; return 3;
    default: return 0;
    }
}

void insertRow(T_Listing& listing, char* row[kRowColumns])
{
    size_t sortColumns[3];
    size_t sortCount = sortColumnsOf(listing.sortKey, sortColumns);
    const StringArray* columns[kRowColumns];
    for (int c = 0; c < kRowColumns; ++c)
        columns[c] = &listing.columns[c];
    // The position is found from the sort columns alone. Rows are stored ascending even for a
    // reversed key.
    size_t position = findSortedRowPosition(row, columns, sortCount, sortColumns);
    for (int c = 0; c < kRowColumns; ++c)
        listing.columns[c].insert(row[c], position);
}

// Returns the owned size cell padded to the listing's width: numbers on
// the right (a cell written for sorting keeps its last characters), tags
// on the left.
char* paddedSize(const T_Listing& listing, const char* cell)
{
    size_t length = strlen(cell);
    // A size cell starting with '<' is a type tag such as "<UNKNOWN>" and is left-aligned.
    if (cell[0] == '<')
        return formatAllocated("%-*s", (int)listing.width, cell);
    // Size cells written for sorting are 23 characters right-aligned. With width 5, "…12345"
    // (length 23) keeps its last 5 characters, "12345", and so drops the leading blanks.
    if (length > listing.width)
        return duplicateString(cell + (length - listing.width));
    return formatAllocated("%*s", (int)listing.width, cell);
}

char* longListing(const T_Listing& listing, bool reverse)
{
    size_t rows = listing.columns[kRowName].getSize();
    // The text grows by doubling: a realloc per line copies it whole each
    // time once it is past what the allocator can grow in place.
    size_t capacity = 4096;
    char* text = (char*)allocMemory(capacity);
    text[0] = '\0';
    size_t used = 0;
    for (size_t i = 0; i < rows; ++i) {
        size_t r = reverse ? rows - 1 - i : i;
        char* size = paddedSize(listing, listing.columns[kRowSize][r]);
        // Under the date key the cell holds the 23-digit sortable time, so it is turned back into
        // the display form. Other keys already store the display date.
        char* date = (listing.sortKey & ~(uint32_t)kSortReverse) == kSortDate
                         ? sortableDateToDisplay(listing.columns[kRowDate][r])
                         : duplicateString(listing.columns[kRowDate][r]);
        const char* extension = listing.columns[kRowExtension][r];
        // Each line is "size date name" followed by "." and the extension only when the extension
        // is not empty. A "name." entry keeps its dot in the name column, so it prints unchanged.
        char* line = formatAllocated("%s %s %s%s%s\n", size, date, listing.columns[kRowName][r],
                                     *extension != '\0' ? "." : "", extension);
        size_t length = strlen(line);
        // The + 1 keeps room for the terminator, which the memcpy below copies along with the
        // line. With no rows the result is an allocated empty text.
        if (used + length + 1 > capacity) {
            while (used + length + 1 > capacity)
                capacity *= 2;
            text = (char*)reallocMemory(text, capacity);
        }
        memcpy(text + used, line, length + 1);
        used += length;
        free(line);
        free(date);
        free(size);
    }
    return text;
}

char* shortListing(const T_Listing& listing, bool reverse)
{
    size_t rows = listing.columns[kRowName].getSize();
    // Starts at 1 for the terminator. Each row reserves its escaped name and extension plus 2, for
    // the separating blank and the '.', even when these go unused. Example: name "a b", extension
    // "txt" gives 6 + 3 + 2, so the total is 12 for "a<20>b.txt".
    size_t total = 1;
    for (size_t r = 0; r < rows; ++r)
        total += escapedBlanksLength(listing.columns[kRowName][r])
                 + escapedBlanksLength(listing.columns[kRowExtension][r]) + 2;
    char* text = (char*)allocMemory(total);
    text[0] = '\0';
    size_t position = 0;
    for (size_t i = 0; i < rows; ++i) {
        size_t r = reverse ? rows - 1 - i : i;
        // Names go on one line, separated by single blanks, with no trailing newline.
        if (i != 0) {
            text[position++] = ' ';
            // The buffer is kept a terminated string after each character added.
            text[position] = '\0';
        }
        appendEscapedBlanks(text, listing.columns[kRowName][r], total, &position);
        const char* extension = listing.columns[kRowExtension][r];
        if (*extension != '\0') {
            text[position++] = '.';
            text[position] = '\0';
            appendEscapedBlanks(text, extension, total, &position);
        }
    }
    return text;
}

}  // namespace

bool ScriptContext::listDirectory(Driver* listed, uint32_t sortKey, bool paged, bool ignoreCase,
                                  bool shortForm, uint32_t typeMask, const StringArray& paths,
                                  const char* title)
{
    T_Listing listing;
    listing.sortKey = sortKey;
    // A mask of 0 means every type. Only types 0 to 31 can be tested below; any other type is
    // dropped.
    if (typeMask == 0)
        typeMask = 0xFFFFFFFFu;
    StringArray current;
    // With no paths the empty path is listed, which openListedPath splits into the current
    // directory.
    current.add("");
    const StringArray& listedPaths = paths.getSize() != 0 ? paths : current;
    bool severalPaths = listedPaths.getSize() > 1;

    for (size_t p = 0; p < listedPaths.getSize(); ++p) {
        const char* path = listedPaths[p];
        T_OpenedPath opened = openListedPath(listed, path);
        // The first path that cannot be opened ends the whole command. No text is output, not even
        // the rows already gathered from earlier paths.
        if (opened.dir == nullptr) {
            const char* format = messageText(msgExploreEnterDirectory);
            char* message = listed != nullptr ? listed->formatErrorMessage(format, path, false, 0)
                                              : IO_Wrapper::formatErrorMessage(format, path, false, 0);
            showScriptError(message);
            free(message);
            free(opened.directoryPath);
            free(opened.pattern);
            return false;
        }
        // Names of the current directory go bare, unless the path itself
        // names it from "." on.
        bool prefixed = severalPaths
                        && (strcmp(opened.directoryPath, ".") != 0 || strcmp(path, ".") == 0
                            || (path[0] == '.' && path[1] == '/'));
        IO_Driver* owner = opened.dir->driver;
        // Errors met while reading entries are recorded on the driver that owns the directory.
        // They are cleared first so that an earlier error is not reported for this listing.
        owner->clearError();
        IO_DirIterator* iterator = opened.dir->openIterator();
        IO_DirEntry* entry = nullptr;
        char sizeText[kSizeTextBytes];
        // A null iterator gives no rows. The owner's error is still checked afterwards.
        while (iterator != nullptr && (entry = iterator->next()) != nullptr) {
            bool kept = (!opened.trailingSlash || entry->type == IO_DirEntry::kFileDirectory)
                        && entry->type >= 0 && entry->type < 32
                        && (typeMask & (1u << entry->type)) != 0
                        && (opened.pattern[0] == '\0'
                            || matchWildcard(entry->name, opened.pattern, ignoreCase))
                        && !(shortForm && (strcmp(entry->name, ".") == 0
                                           || strcmp(entry->name, "..") == 0));
            if (kept) {
                char* row[kRowColumns];
                formatDirEntry(*entry, sortKey, row, sizeText, &listing.width);
                if (prefixed) {
                    char* joined = joinPath(opened.directoryPath, row[kRowName], false);
                    free(row[kRowName]);
                    row[kRowName] = joined;
                }
                insertRow(listing, row);
                freeDirEntryRow(row);
            }
            // Every entry is deleted here, whether it was kept or not.
            delete entry;
        }
        delete iterator;
        char* message = nullptr;
        // A read error after some entries have been listed still fails the command. The directory
        // is closed and the texts freed before the return, and nothing is output.
        if (owner->errorCode != 0)
            message = owner->formatErrorMessage(messageText(msgFilesNotFullyAnalyzed), path, false, 0);
        owner->closeDirectory(&opened.dir);
        free(opened.directoryPath);
        free(opened.pattern);
        if (message != nullptr) {
            showScriptError(message);
            free(message);
            return false;
        }
    }

    // Rows were stored ascending, so the reverse bit only changes the order in which they are
    // written.
    bool reverse = (sortKey & kSortReverse) != 0;
    char* text = shortForm ? shortListing(listing, reverse) : longListing(listing, reverse);
    bool ok = output(title, text, paged, true);
    free(text);
    return ok;
}
