// FilesystemNames.h -- the values of "filesystem=": a header filesystem
// type with the on-itself and without-swap choices.
#ifndef TARVELKIT_PROGRAM_OPTIONS_FILESYSTEM_NAMES_H
#define TARVELKIT_PROGRAM_OPTIONS_FILESYSTEM_NAMES_H

struct T_FilesystemName
{
    const char* name;
    int type;
    bool onItself;
    bool withoutSwap;
};

// The entry that value names, or null with an owned list error in *error
// naming key.
const T_FilesystemName* findFilesystemName(const char* key, const char* value, char** error);

// The name the writer gives a type ("no" ... "superbloc"); the stream of
// type 11 is written as the partition table it is built from.
const char* filesystemTypeName(int type);

#endif
