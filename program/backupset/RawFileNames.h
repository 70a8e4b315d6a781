// RawFileNames.h -- the questions that name a raw image file to restore
// into: a new one, or an existing one.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_RAW_FILE_NAMES_H
#define TARVELKIT_PROGRAM_BACKUPSET_RAW_FILE_NAMES_H

class IO_File;

// The owned name of a raw file to create, opened into *file, or null when
// the user cancelled. It may not lie on the element being saved, nor be a
// file the running operation still reads.
char* askNewRawFileName(IO_File** file);

// The owned name of an existing raw file opened for reading and writing
// into *file (read-only when it cannot be written), or null.
char* askExistingRawFileName(IO_File** file);

#endif
