// BackupSetFiles.h -- test stand-ins for the program's numbered backup
// files: BASE.000, BASE.001, ... created and opened through the mount
// table, with the next-file callbacks a backup set needs.
#ifndef TARVELKIT_TESTS_SUPPORT_BACKUP_SET_FILES_H
#define TARVELKIT_TESTS_SUPPORT_BACKUP_SET_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/backup/EnTete.h"
#include "imaging/backup/Fichier.h"

namespace testset {

// The set's files are named base + ".NNN"; every file created is given
// maxFileSize bytes at most.
void configure(const std::string& base, uint32_t maxFileSize);
std::string fileName(uint32_t index);

// Writing next-file callback: creates the file of the set's index, makes
// it current and sets its capacity.
int createNextFile(Fichier* set);
// Reading next-file callback: opens the file of the set's index, reads its
// header and checks it against the set's header. A file that cannot be
// opened or is refused ends the program through the set's fatal callback
// with "file N refused: <reason>".
int openNextFile(Fichier* set);
// File-change callback: counts the calls.
int countFileChange(Fichier* set);
extern int fileChanges;

// Message callback: keeps the texts shown.
void keepMessage(const char* text);
extern std::vector<std::string> messages;

// A writing set over a new first file, capacity set.
Fichier* createWritingSet(uint8_t filesystemType);
// A reading set over the first file, its header read, checked and set.
// Returns null (and the check code) when the first file is refused.
Fichier* openReadingSet(int* code = nullptr);

// An element header as the source stream leaves it: zeroed, then the
// element fields; with a record of restore limits for types 1-5.
void makeElementHeader(uint8_t filesystemType, EnTete::T_Header* header,
                       EnTete::T_RestoreLimits* record);

}  // namespace testset

#endif
