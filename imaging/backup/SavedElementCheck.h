// SavedElementCheck.h -- the judgement of what a backup's first header and
// restore-limits record say about the saved element, before any action
// computes with them.
#ifndef TARVELKIT_IMAGING_BACKUP_SAVED_ELEMENT_CHECK_H
#define TARVELKIT_IMAGING_BACKUP_SAVED_ELEMENT_CHECK_H

#include <cstdint>

#include "imaging/backup/EnTete.h"

// The sector sizes a support of the program can have.
const uint32_t kSmallestSectorBytes = 512;
const uint32_t kLargestSectorBytes = 32768;

// Checks the fields of a first header that checkHeader leaves to the
// reader: a sector size the program supports, option bits that match the
// filesystem type, sector counts that are not 0 and whose bytes a 64-bit
// file offset holds, and restore limits the saved element itself meets.
// record is the first file's record, or null when the type has none.
// Returns 0 or a check code of EnTete (headerErrorText names it); a CRC,
// even a right one, proves nothing about these bytes.
int checkSavedElement(const EnTete::T_Header& header, const EnTete::T_RestoreLimits* record);

#endif
