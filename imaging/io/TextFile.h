// TextFile.h -- a whole text file read into memory and normalised, for the
// options file and the explore scripts.
#ifndef TARVELKIT_IMAGING_IO_TEXT_FILE_H
#define TARVELKIT_IMAGING_IO_TEXT_FILE_H

#include <cstdint>

class IO_File;

// Reads the file named name (opened for reading through the mount table),
// or file when it is given open, and closes it in every case. Returns an
// owned text: the content with tabs made blanks and every CR, LF, CRLF and
// LFCR made one LF; or, with *isMessage set, an owned error message: the
// file could not be opened or read, its size is not below sizeLimit, or it
// holds a byte 0, 7 or 8 (binary content). Never a partial text.
char* loadTextFile(const char* name, IO_File* file, uint64_t sizeLimit, bool* isMessage);

#endif
