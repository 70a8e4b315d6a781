// BackupOutput.h -- the backup set being written: the name and maximum
// size of each of its files, its compression level, its byte stream.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_BACKUP_OUTPUT_H
#define TARVELKIT_PROGRAM_BACKUPSET_BACKUP_OUTPUT_H

#include <cstdint>

class Fichier;
class Flux;
class Flux_Octet;
class IO_File;

// Chooses destination file number (0 for the first) and opens it into
// *file: the file= name of the options, else the automatic name, else a
// file dialog titled titleFormat (with number + 1). automatic and log
// (in/out, may be null) are the dialog's check boxes; maxSize (in/out
// bytes, -1 when not given; null when no size is wanted) is fitted to
// the free space. A cancel ends the run with status 2 when stopOnCancel
// (after confirmation when ringAndConfirm, which also rings before the
// dialog). Returns the owned name, or null when cancelled.
char* askNextDestinationFile(uint32_t number, bool stopOnCancel, Flux* source,
                             const char* titleFormat, const char* help, bool ringAndConfirm,
                             bool* automatic, bool* log, int64_t* maxSize, IO_File** file);

// The writing set's call-back for its next file.
int destinationNextFileCallback(Fichier* set);

// The byte stream that writes a backup of source (a sector stream, or the
// byte stream of the backup being copied): its first file chosen, its
// compression level decided, the log file opened when asked.
Flux_Octet* createBackupOutput(Flux* source);

// The remaining bytes of a stream: its size less its position.
uint64_t remainingBytes(Flux* stream);

#endif
