// SavedElementDescription.h -- the text that describes the element saved
// in a backup, from its header and restore-limits record.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SAVED_ELEMENT_DESCRIPTION_H
#define TARVELKIT_IMAGING_SUPPORTS_SAVED_ELEMENT_DESCRIPTION_H

#include "imaging/backup/EnTete.h"

// Returns up to five lines, each ended by "\n" (disk, partition, element
// type, size, size range), in the current language, as an owned text that
// the caller frees; null when no line applies. record may be null.
char* describeSavedElement(const EnTete::T_Header& header, const EnTete::T_RestoreLimits* record);

#endif
