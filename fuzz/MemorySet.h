// MemorySet.h -- what the backup-set targets share: the set's numbered
// files cut from the input, held as memory files, and the steps into them
// that every reading of the set takes.
#ifndef TARVELKIT_FUZZ_MEMORY_SET_H
#define TARVELKIT_FUZZ_MEMORY_SET_H

#include <cstddef>
#include <cstdint>
#include <string>

class Fichier;
class IO_File;
class MemoryDriver;

namespace memoryset {

// Cuts the input into the set's files: a count of files (1-4, low bits of
// the first byte), that many 4-byte sizes at sizesOffset, then the files'
// bytes one after the other; the last file takes what is left, as does a
// file whose size goes past the end. The files are made by a memory driver
// of that kind. False, and nothing made, when the input is too short or
// larger than 8 MiB.
bool load(const uint8_t* data, size_t size, size_t sizesOffset, int driverKind);
// Gives the files back.
void release();
MemoryDriver* files();
// "/SET.000", "/SET.001", ...
std::string fileName(uint32_t index);
// The set over its first file, or null when there is none. nextFile is
// the set's reading next-file callback.
Fichier* openFirstFile(int (*nextFile)(Fichier*));
// The start of a reading next-file callback: the file of the set's index
// made current, or the set ended as the program's is when nobody can give
// another.
IO_File* enterNextFile(Fichier* set);

}  // namespace memoryset

#endif
