// AutomaticFileName.h -- the names of the numbered files of a backup set:
// the extension of the first name carries the number of every later file.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_AUTOMATIC_FILE_NAME_H
#define TARVELKIT_PROGRAM_BACKUPSET_AUTOMATIC_FILE_NAME_H

#include <cstdint>

// The most files a set named by automatic naming can have.
const uint32_t kMaximumAutomaticFiles = 1000;

// Replaces the owned *name (allocated, freed with free) by the name of
// file number (0 for the first): the extension becomes three characters,
// its first kept and two digits for 0-99, three digits for 100-999.
// Returns false when number is 1000 or more, or when the extension already
// carries a number equal to or above it; the extension is then "*" (a
// suggestion for a file dialog) and, with showErrors, the reason is shown.
bool automaticFileName(uint32_t number, bool showErrors, char** name);

// True when the extension of name is exactly three characters that read
// as a file number (all three digits, or the last two after a character
// that is not one); with nonZero, only when that number is not 0.
bool hasNumberedExtension(const char* name, bool nonZero);

// True when name cannot be the first file of a set named by automatic
// naming: its extension already counts files, or the names it gives the
// next files would read as numbers above theirs.
bool refusesFirstAutomaticName(const char* name);

#endif
