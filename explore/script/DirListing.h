// DirListing.h -- the rows of a directory listing, as edir and sdir print
// them and as the explorer window shows them.
#ifndef TARVELKIT_EXPLORE_SCRIPT_DIR_LISTING_H
#define TARVELKIT_EXPLORE_SCRIPT_DIR_LISTING_H

#include <cstddef>
#include <cstdint>

class IO_DirEntry;

// The columns of a row, and the sort keys that choose the sort columns.
enum DirRowColumn { kRowName = 0, kRowExtension = 1, kRowSize = 2, kRowDate = 3, kRowColumns = 4 };
enum DirSortKey : uint32_t {
    kSortName = 0,        // name, extension
    kSortExtension = 1,   // extension, name
    kSortSize = 2,        // size, name, extension
    kSortDate = 3,        // date, name, extension
    kSortNone = 4,        // directory order
    kSortReverse = 0x80000000u
};

// Sizes and dates written so that their texts sort as numbers.
const int kSortableWidth = 23;
const size_t kSizeTextBytes = 24;

// The tag shown in place of a size for an entry that is not a regular
// file, in the current language; "<UNKNOWN>" for any other type.
const char* fileTypeTag(int type);

// Fills row with four owned texts (free them with freeDirEntryRow): the
// name, the extension (after the last '.', none for ".name", empty for
// "name." whose name keeps its '.'), the size or type tag and the date.
// sortKey (reverse bit ignored) 2 writes sizes right-aligned in 23
// characters and 3 writes the raw time as 23 digits, so that texts sort
// as numbers; otherwise sizes are right-aligned to *width and the date is
// the local date and time. *width grows to the widest size or tag met.
// sizeText is the caller's scratch buffer of kSizeTextBytes.
void formatDirEntry(const IO_DirEntry& entry, uint32_t sortKey, char* row[kRowColumns],
                    char* sizeText, size_t* width);
void freeDirEntryRow(char* row[kRowColumns]);

// Returns the owned display form of a modification time: the local date
// with a two-digit year, then " hh:mm".
char* formatEntryDate(uint64_t time);
// Returns the owned display form of a date cell written for sorting (23
// digits); a value that does not fit in 32 bits counts as 0.
char* sortableDateToDisplay(const char* cell);

// The short listing writes blanks as "<20>" and tabs as "<09>".
size_t escapedBlanksLength(const char* text);
// Appends text so written at buffer[*position], without overrunning size
// bytes (a terminator included), and advances *position.
void appendEscapedBlanks(char* buffer, const char* text, size_t size, size_t* position);

#endif
