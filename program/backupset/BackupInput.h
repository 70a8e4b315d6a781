// BackupInput.h -- the backup set being read: each of its files found,
// opened and checked, and the byte stream that reads it.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_BACKUP_INPUT_H
#define TARVELKIT_PROGRAM_BACKUPSET_BACKUP_INPUT_H

#include <cstdint>

#include "imaging/backup/EnTete.h"

class Fichier;
class Flux_Octet;

// Finds source file number (0 for the first) and makes it the set's
// current file: the file= name of the options, else the automatic name,
// else a file dialog; every file's header is checked against previous
// (null for the first). For number 0 *set is created, and header and
// record receive the first file's; for a later file record is null.
// automatic and log (in/out, may be null) are the dialog's check boxes. A
// cancel ends the run with status 2.
void askNextSourceFile(uint32_t number, const EnTete::T_Header* previous, Fichier** set,
                       EnTete::T_Header* header, EnTete::T_RestoreLimits* record,
                       bool* automatic, bool* log);

// The reading set's call-backs: its next file, and the file change of
// random access.
int sourceNextFileCallback(Fichier* set);
int restartProgressForNextFile(Fichier* set);

// The byte stream that reads a backup, its first file checked and its
// header and record copied into header and record.
Flux_Octet* openBackupInput(EnTete::T_Header* header, EnTete::T_RestoreLimits* record);

#endif
