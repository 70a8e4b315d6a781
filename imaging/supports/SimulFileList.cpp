// SimulFileList.cpp -- the file list handed to the resident driver.
#include "imaging/supports/SimulFileList.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/RunStops.h"
#include "imaging/backup/Fichier.h"
#include "imaging/supports/SupportMessages.h"

namespace Simul {

BasicArray<T_DefinitionFichier, T_DefinitionFichier const> fileList;

void addFile(int dataOffset, uint32_t dataSize, const char* name)
{
    // This tests more than kMaxFileNameLength characters: a name of 1011 characters passes, and
    // one of 1012 stops.
    if (strlen(name) + 1 > kMaxFileNameLength + 1) {
        char* text = formatAllocated(messageText(msgSimulNameTooLong), kMaxFileNameLength);
        stopWithMessage(text, 0);
    }
    // Checked before adding: with 255 entries already present, the next file is refused.
    if (fileList.getSize() >= kMaxFiles)
        stopWithMessage(messageText(msgSimulTooManyFiles), 0);
    T_DefinitionFichier entry;
    entry.name = duplicateString(name);
    entry.dataOffset = dataOffset;
    entry.dataSize = dataSize;
    fileList.add(entry);
}

void clearFileList()
{
    // The names are owned copies, so they are freed before the entries are dropped.
    for (size_t i = 0; i < fileList.getSize(); ++i)
        free(fileList[i].name);
    fileList.removeAll();
}

}  // namespace Simul

void registerSimulatedFileList()
{
    Fichier::setRecorder(Simul::addFile);
}
