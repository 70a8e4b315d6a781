// SimulFileList.h -- the backup files that a resident driver would read to
// present a simulated element as a drive: for each file of the set its
// name, where its data begin and how long they are.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SIMUL_FILE_LIST_H
#define TARVELKIT_IMAGING_SUPPORTS_SIMUL_FILE_LIST_H

#include <cstdint>

#include "foundation/BasicArray.h"

namespace Simul {

// The limits of the driver's table.
const unsigned kMaxFileNameLength = 1011;   // characters, 1012 bytes with the NUL
const unsigned kMaxFiles = 255;

struct T_DefinitionFichier
{
    char* name;            // owned copy
    int dataOffset;        // 104, or 124 after a restore-limits record
    uint32_t dataSize;
};

// Process-wide, empty at start, filled while a backup set is prepared for
// the resident driver.
extern BasicArray<T_DefinitionFichier, T_DefinitionFichier const> fileList;

// Appends one file, in the order of the set. A name longer than the
// driver's limit, or a 256th file, stops the program; the call that stops
// adds nothing. The backup file set calls it through its recorder.
void addFile(int dataOffset, uint32_t dataSize, const char* name);

// Frees the names and empties the list.
void clearFileList();

}  // namespace Simul

// Makes the backup file set hand its files to Simul::addFile; at start-up.
void registerSimulatedFileList();

#endif
