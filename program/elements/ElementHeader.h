// ElementHeader.h -- the 104-byte header and the restore-limits record
// that describe the element a save or a copy starts from.
#ifndef TARVELKIT_PROGRAM_ELEMENTS_ELEMENT_HEADER_H
#define TARVELKIT_PROGRAM_ELEMENTS_ELEMENT_HEADER_H

#include "imaging/backup/EnTete.h"

class Flux_Bloc;

// Zeroes both, has the source stream fill them and sets the record's CRC.
// A filesystem stream (types 1-5) computes its used blocks meanwhile, under
// an information window. With finalise the header describes a complete
// one-file element: last-file flag, marks, version and CRC.
void buildElementHeader(Flux_Bloc* stream, EnTete::T_Header* header,
                        EnTete::T_RestoreLimits* record, bool finalise);

#endif
