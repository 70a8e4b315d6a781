// WholeFile.h -- reads a small host file (tables, maps, configuration) whole.
#ifndef TARVELKIT_LINUX_WHOLE_FILE_H
#define TARVELKIT_LINUX_WHOLE_FILE_H

#include <cstddef>

// Returns the file's whole content followed by a zero byte, in a block of
// the plain C allocator (free it with free), or null when the file cannot
// be opened or read whole, or is larger than 0x7fffffbd bytes. A symbolic
// link is followed, for its size as for its content. The size read is
// stored in *size when size is not null.
char* readWholeFile(const char* path, size_t* size);

#endif
