// BackupRoundTrip.cpp -- an element into a backup set and back.
#include "support/BackupRoundTrip.h"

#include <cstring>

#include "imaging/backup/Fichier.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Flux_ZLib.h"
#include "imaging/supports/Flux_Bloc.h"
#include "support/BackupSetFiles.h"
#include "support/StreamPump.h"

namespace roundtrip {

bool saveElement(Flux_Bloc* source, const std::string& base, uint32_t maxFileSize, int level,
                 EnTete::T_Header* header)
{
    // Resets the shared base name, size limit, file-change count and messages before the set is
    // created.
    testset::configure(base, maxFileSize);
    Fichier* set = testset::createWritingSet((uint8_t)source->getFilesystemType());
    if (set == nullptr)
        return false;
    // Level 0 writes plain bytes; any other level compresses through Flux_ZLib.
    Flux_Octet* output = level == 0 ? new Flux_Octet(0, set) : new Flux_ZLib(set, level);
    EnTete::T_Header first;
    EnTete::T_RestoreLimits limits;
    // Zeroed before source and output fill them, so fields neither one sets read as 0. The output
    // fills after the source, so the output's value wins for any field both set.
    memset(&first, 0, sizeof first);
    memset(&limits, 0, sizeof limits);
    source->fillHeader(&first, &limits);
    output->fillHeader(&first, &limits);
    // The CRC is set after both fills so that it covers the final limits. The set receives the
    // record only for types that have restore limits.
    setRecordCrc(&limits);
    set->setHeader(&first, typeHasRestoreLimits(first.filesystemType) ? &limits : nullptr);
    PumpResult result = pumpStreams(source, output);
    delete output;
    // The header is copied after the pump, but it holds the values filled before the pump started.
    if (header != nullptr)
        *header = first;
    return result.ok;
}

Flux_Octet* openBackup(const std::string& base, EnTete::T_Header* header)
{
    testset::configure(base, 0);
    Fichier* set = testset::openReadingSet();
    if (set == nullptr)
        return nullptr;
    *header = set->getHeader();
    // A header with compression 1 is read through Flux_ZLib; any other value is read plain.
    return header->compression == 1 ? new Flux_ZLib(set, 9) : new Flux_Octet(0, set);
}

void closeBackup(Flux_Octet* stream)
{
    stream->closeAll();
    delete stream;
}

}  // namespace roundtrip
