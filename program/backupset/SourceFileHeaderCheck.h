// SourceFileHeaderCheck.h -- the check of the header of each file of a
// backup set being read.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_SOURCE_FILE_HEADER_CHECK_H
#define TARVELKIT_PROGRAM_BACKUPSET_SOURCE_FILE_HEADER_CHECK_H

#include "imaging/backup/EnTete.h"

class Fichier;

// Reads the header (and record) of the set's current file into header and
// record and checks it against previous (null for a first file). A bad
// file is reported, ringing first when beep; with "-nocrc" a bad CRC is
// asked about. True when the file may be used.
bool checkSourceFileHeader(Fichier* set, const EnTete::T_Header* previous, bool beep,
                           EnTete::T_Header* header, EnTete::T_RestoreLimits* record);

// The check code of the current file: checkHeader's, then for a first
// file checkSavedElement's, then the record's CRC when it has one; 1 when
// the header cannot be read.
int sourceFileHeaderCode(Fichier* set, const EnTete::T_Header* previous,
                         EnTete::T_Header* header, EnTete::T_RestoreLimits* record);

#endif
