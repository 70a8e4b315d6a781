// SourceSetNames.h -- the files of the backup set being read that are
// still to come, so that nothing written during the run lands on one of
// them before it is read.
#ifndef TARVELKIT_PROGRAM_BACKUPSET_SOURCE_SET_NAMES_H
#define TARVELKIT_PROGRAM_BACKUPSET_SOURCE_SET_NAMES_H

class Flux;
class StringArray;
class Support_Bloc;

// Fills names with the files of the set being read that are named
// outright: the last file opened, then the file= names of the options.
// Empty when no set is being read.
void listSourceSetNames(StringArray& names);

// Whether path is the automatic name of a file after the last one opened
// of the set being read (read with automatic naming): in the directory of
// the last file, with the name automatic naming gives to a later number.
bool isLaterAutomaticName(const char* path);

// A message (not freed) when path is a file of the set being read, else
// null.
const char* sourceSetConflict(const char* path);

// A message (not freed) when one of the element names (device paths or a
// raw file) is a file of the set being read or holds one, else null.
const char* sourceSetOnElement(const StringArray& elementNames);

// A message (not freed) when a file written at path would destroy what
// source still has to read: a file of the set being read, or the raw file
// that holds the element being copied. Else null.
const char* destinationFileConflict(const char* path, Flux* source);

// The raw file under a support: its own for a raw file, its disk's for a
// partition of a disk raw file. Null for the supports of devices.
const char* rawFileOf(const Support_Bloc* support);

#endif
