// DirListing.cpp -- the four texts of a listing row and the forms of its
// date, shared by the listing commands and the explorer window.
#include "explore/script/DirListing.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "explore/script/ExploreMessages.h"
#include "foundation/Allocation.h"
#include "foundation/Clock.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/Language.h"
#include "foundation/NumberText.h"
#include "imaging/io/IO_DirEntry.h"

// The table is indexed by type minus kFileDirectory, so it holds one tag for each enum value from
// kFileDirectory to kFileSocket, in that order. Any other type gets the unknown tag.
const char* fileTypeTag(int type)
{
    static const ExploreMessage kTags[] = { msgExploreTagDirectory, msgExploreTagLink,
                                            msgExploreTagBlock, msgExploreTagChar,
                                            msgExploreTagPipe, msgExploreTagSocket };
    if (type >= IO_DirEntry::kFileDirectory && type <= IO_DirEntry::kFileSocket)
        return messageText(kTags[type - IO_DirEntry::kFileDirectory]);
    return messageText(msgExploreTagUnknown);
}

char* formatEntryDate(uint64_t time)
{
    struct tm fields;
    // If the time cannot be split, zeroed fields give day 0, month 1, year 1900 and the time
    // 00:00.
    if (!splitCalendarTime(toLocalTime(time), &fields))
        memset(&fields, 0, sizeof(fields));
    char* date = formatDate((unsigned)fields.tm_mday, (unsigned)fields.tm_mon + 1,
                            (unsigned)fields.tm_year + 1900, false);
    char* text = formatAllocated("%s %02d:%02d", date, fields.tm_hour, fields.tm_min);
    free(date);
    return text;
}

// Turns a cell written in the sortable date form back into display form. An unparsable value, or
// one above 0xFFFFFFFF, shows as time 0.
char* sortableDateToDisplay(const char* cell)
{
    bool error = false;
    uint64_t time = parseUnsigned(cell, &error);
    if (error || time > 0xFFFFFFFFu)
        time = 0;
    return formatEntryDate(time);
}

// The name is split at its last dot. For example, "archive.tar.gz" gives "archive.tar" and "gz",
// and ".profile" keeps the whole name with an empty extension. The size and date cells become
// fixed-width, zero-padded numbers when they are the sort key.
void formatDirEntry(const IO_DirEntry& entry, uint32_t sortKey, char* row[kRowColumns],
                    char* sizeText, size_t* width)
{
    uint32_t key = sortKey & ~(uint32_t)kSortReverse;
    const char* name = entry.name != nullptr ? entry.name : "";
    const char* dot = strrchr(name, '.');
    if (dot == nullptr || dot == name) {
        row[kRowName] = duplicateString(name);
        row[kRowExtension] = duplicateString("");
    } else if (dot[1] == '\0') {
        // "name." keeps its '.': an empty extension would drop it.
        row[kRowName] = duplicateString(name);
        row[kRowExtension] = duplicateString("");
    } else {
        size_t length = (size_t)(dot - name);
        row[kRowName] = (char*)allocMemory(length + 1);
        memcpy(row[kRowName], name, length);
        row[kRowName][length] = '\0';
        row[kRowExtension] = duplicateString(dot + 1);
    }

    if (entry.type == IO_DirEntry::kFileRegular) {
        // The first format only measures the digits to widen *width. For example, size 12345 with
        // *width 3 gives 5 digits and *width 5.
        size_t digits = formatString(sizeText, kSizeTextBytes, "%llu", (unsigned long long)entry.size);
        if (digits > *width)
            *width = digits;
        // When sorting by size, every cell is padded to kSortableWidth, so sizes compare correctly
        // as text.
        int field = key == kSortSize ? kSortableWidth : (int)*width;
        formatString(sizeText, kSizeTextBytes, "%*llu", field, (unsigned long long)entry.size);
        row[kRowSize] = duplicateString(sizeText);
    } else {
        const char* tag = fileTypeTag(entry.type);
        // Type tags widen the column just as digit counts do.
        if (strlen(tag) > *width)
            *width = strlen(tag);
        row[kRowSize] = duplicateString(tag);
    }

    if (key == kSortDate)
        row[kRowDate] = formatAllocated("%0*llu", kSortableWidth, (unsigned long long)entry.modificationTime);
    else
        row[kRowDate] = formatEntryDate(entry.modificationTime);
}

// Each cell is freed and nulled, so a second call frees nothing.
void freeDirEntryRow(char* row[kRowColumns])
{
    for (int c = 0; c < kRowColumns; ++c) {
        free(row[c]);
        row[c] = nullptr;
    }
}

// Measures the escaped form: a blank or tab counts 4, for "<20>" or "<09>", and any other
// character counts 1. For example, "a b" gives 6.
size_t escapedBlanksLength(const char* text)
{
    size_t length = 0;
    for (const char* p = text; *p != '\0'; ++p)
        length += (*p == ' ' || *p == '\t') ? 4 : 1;
    return length;
}

void appendEscapedBlanks(char* buffer, const char* text, size_t size, size_t* position)
{
    size_t at = *position;
    for (const char* p = text; *p != '\0'; ++p) {
        const char* piece = *p == ' ' ? "<20>" : *p == '\t' ? "<09>" : nullptr;
        size_t length = piece != nullptr ? 4 : 1;
        // A piece that would leave no room for the terminator stops the copy. Pieces are never cut
        // in half.
        if (at + length >= size)
            break;
        if (piece != nullptr)
            memcpy(buffer + at, piece, 4);
        else
            buffer[at] = *p;
        at += length;
    }
    // The terminator is written when there is room, and *position is updated so that calls can be
    // chained.
    if (at < size)
        buffer[at] = '\0';
    *position = at;
}
