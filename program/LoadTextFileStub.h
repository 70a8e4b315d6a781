// LoadTextFileStub.h -- stand-in for the loading of a whole text file until
// the foundation's own lands; removed then.
#ifndef TARVELKIT_PROGRAM_LOAD_TEXT_FILE_STUB_H
#define TARVELKIT_PROGRAM_LOAD_TEXT_FILE_STUB_H

#include <cstdint>

class IO_File;

// The whole text of the named host file (file must be null here), tabs
// made blanks, CR, LF, CRLF and LFCR made LF; or, with *isMessage set, an
// owned error text. A file of limit bytes or more, or one holding a NUL,
// BEL or BS byte, is refused.
char* loadTextFile(const char* name, IO_File* file, uint64_t limit, bool* isMessage);

#endif
