// A backup set read end to end: the first file's header and record, each
// next file's header checked against the set (chaining, running CRC, the
// last-file rules), and the data through the byte stream of the set's
// compression (plain, or zlib with its inflate checks). The files are memory
// files. Input: a count of files (1-4, low bits of the first byte), then
// that many 4-byte sizes, then the files' bytes one after the other.
#include <cstdint>
#include <cstdlib>

#include "foundation/MemoryBudget.h"
#include "fuzz/FuzzStop.h"
#include "fuzz/MemorySet.h"
#include "imaging/backup/EnTete.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_File.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Flux_ZLib.h"

namespace {

// The set and its stream (which owns the set once made) are held here, so
// that a run cut short by a fatal stop gives them back as a finished one.
Fichier* openSet;
Flux_Octet* openStream;

// The reading next-file callback: a missing or refused file ends the set
// as the program's does when nobody can give another.
int openNextFile(Fichier* set)
{
    IO_File* file = memoryset::enterNextFile(set);
    EnTete::T_Header header;
    bool recordPresent;
    if (!set->readHeader(&header, nullptr))
        set->callFonctionErreur("header cannot be read", 0);
    if (checkHeader(file->getSize(), &set->getHeader(), header, &recordPresent) != 0)
        set->callFonctionErreur("header refused", 0);
    set->setHeader(&header, nullptr);
    return 0;
}

void readSet(void*)
{
    Fichier* set = memoryset::openFirstFile(openNextFile);
    if (set == nullptr)
        return;
    openSet = set;
    IO_File* first = set->getCurrentFile();
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;
    bool recordPresent = false;
    if (!set->readHeader(&header, &record) ||
        checkHeader(first->getSize(), nullptr, header, &recordPresent) != 0 ||
        (recordPresent && checkRecordCrc(&record) != 0))
        return;
    set->setHeader(&header, recordPresent ? &record : nullptr);
    Flux_Octet* stream = header.compression == 1 ? new Flux_ZLib(set, 6) : new Flux_Octet(0, set);
    openSet = nullptr;
    openStream = stream;
    stream->startRead();
    static char buffer[64 * 1024];
    while (stream->read(buffer, sizeof(buffer)) != 0) {
    }
    free(stream->endRead());
}

// Should a destructor stop again, what is left stays behind.
void closeSet(void*)
{
    Flux_Octet* stream = openStream;
    Fichier* set = openSet;
    openStream = nullptr;
    openSet = nullptr;
    delete stream;
    delete set;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Copy buffers take what the memory budget allows, up to 4 MiB, fresh
    // for each set; a limit as "max_mem_size=" sets keeps them at their
    // least, two transfer units, so that a run does not map and clear
    // megabytes for a few kilobytes of input.
    setMemoryLimit(1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!memoryset::load(data, size, 1, 3))
        return 0;
    runUntilStop(readSet, nullptr);
    runUntilStop(closeSet, nullptr);
    memoryset::release();
    return 0;
}
