// A backup set explored as the program explores one: the first file judged
// as every action judges it (under "-nocrc", so that crafted fields pass
// their CRCs), its element simulated and mapped by the restore stream its
// header names, then sectors read back at random places through the
// restart points, and the filesystem mounted and walked. The files are
// memory files. Input: a count of files (1-4, low bits of the first byte),
// four reads of 5 bytes each (u32 first sector, u8 count), that many
// 4-byte file sizes, then the files' bytes one after the other.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/MemoryBudget.h"
#include "fuzz/DriverWalk.h"
#include "fuzz/FuzzStop.h"
#include "fuzz/MemorySet.h"
#include "imaging/backup/EnTete.h"
#include "imaging/backup/Fichier.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Flux_ZLib.h"
#include "imaging/supports/ElementSimule.h"
#include "imaging/supports/Flux_Bloc.h"
#include "program/backupset/SourceFileHeaderCheck.h"
#include "program/start/ModuleRegistration.h"
#include "support/MemoryDriver.h"
#include "support/StreamOptions.h"
#include "support/StreamPump.h"

namespace {

const int kReads = 4;
const uint32_t kLargestRead = 16;   // sectors

struct Read
{
    uint32_t first;
    uint32_t count;
};

Read reads[kReads];

// What a run makes is held here, so that a run cut short by a fatal stop
// gives it back as a finished one does.
Fichier* openSet;
Flux_Octet* openStream;
Simul::T_ElementSimule* openElement;
Flux_Bloc* openMap;
IO_Driver* openDriver;

void ignoreMessage(const char*) {}

// The reading next-file callback: each next file judged as the program
// judges it; a missing or refused one ends the set.
int openNextFile(Fichier* set)
{
    memoryset::enterNextFile(set);
    EnTete::T_Header previous = set->getHeader();
    EnTete::T_Header header;
    int code = sourceFileHeaderCode(set, &previous, &header, nullptr);
    if (code != EnTete::kHeaderOk && code != EnTete::kHeaderBadCrc)
        set->callFonctionErreur("header refused", 0);
    set->setHeader(&header, nullptr);
    return 0;
}

// The driver kind that explores the saved filesystem, or 0.
int driverKind(int filesystemType)
{
    switch (filesystemType) {
    case EnTete::kTypeFat12: return kDriverFat12;
    case EnTete::kTypeFat16: return kDriverFat16;
    case EnTete::kTypeFat32: return kDriverFat32;
    case EnTete::kTypeExt2: return kDriverExt2;
    case EnTete::kTypeNtfs: return kDriverNtfs;
    default: return 0;
    }
}

void explore(void*)
{
    Fichier* set = memoryset::openFirstFile(openNextFile);
    if (set == nullptr)
        return;
    openSet = set;
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;
    // A bad CRC alone is what "-nocrc" lets a user accept.
    int code = sourceFileHeaderCode(set, nullptr, &header, &record);
    if (code != EnTete::kHeaderOk && code != EnTete::kHeaderBadCrc)
        return;
    set->setHeader(&header, &record);
    Flux_Octet* stream = header.compression == 1 ? new Flux_ZLib(set, 9) : new Flux_Octet(0, set);
    openSet = nullptr;
    openStream = stream;
    stream->setErrorCallback(ignoreMessage);
    stream->setFatalErrorCallback(keepTextAndStop);

    bool failed = false;
    openElement = new Simul::T_ElementSimule(stream, header, false, &failed);
    if (failed)
        return;
    openElement->getSupport()->ensureOpen();
    Support_Bloc::T_FluxList streams =
        openElement->getSupport()->buildRestoreStreams(&header, &record, nullptr, nullptr);
    if (streams.getSize() != 1) {
        for (size_t i = 0; i < streams.getSize(); ++i)
            delete streams[i];
        return;
    }
    openMap = streams[0];
    openMap->setErrorCallback(ignoreMessage);
    openMap->setFatalErrorCallback(keepTextAndStop);
    openMap->setFlags(header.filesystemOption);
    stream->attachCheckpoints(openElement->getCheckpoints(), false);
    openMap->setSectorMap(openElement->getSectorMap());
    pumpStreams(stream, openMap);
    openMap->endMapping();
    Flux_Bloc* map = openMap;
    openMap = nullptr;
    delete map;
    openElement->setSequentialRead();

    // Random reads, as the explorer's driver makes them.
    std::vector<uint8_t> buffer((size_t)kLargestRead * header.diskDescription.bytesPerSector);
    for (const Read& read : reads)
        openElement->readSectors(read.first, read.count, buffer.data());

    int kind = driverKind(header.filesystemType);
    if (kind != 0) {
        openDriver = DriverManager::getDriver(kind, openElement->getSupport(), true, nullptr,
                                              nullptr);
        if (openDriver != nullptr)
            walkDriver(openDriver);
    }
}

// Should a destructor stop again, what is left stays behind.
void closeAll(void*)
{
    IO_Driver* driver = openDriver;
    Flux_Bloc* map = openMap;
    Simul::T_ElementSimule* element = openElement;
    Flux_Octet* stream = openStream;
    Fichier* set = openSet;
    openDriver = nullptr;
    openMap = nullptr;
    openElement = nullptr;
    openStream = nullptr;
    openSet = nullptr;
    if (driver != nullptr)
        DriverManager::release(driver);
    delete map;
    if (element != nullptr)
        element->getSupport()->releaseOrClose();
    delete element;
    if (stream != nullptr)
        stream->closeAll();
    delete stream;
    delete set;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setMemoryLimit(1024 * 1024);
    registerFilesystemDrivers();
    registerStreamCreators();
    StreamOptions* options = new StreamOptions();
    options->noCrc = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!memoryset::load(data, size, 1 + 5 * kReads, 0))
        return 0;
    for (int i = 0; i < kReads; ++i) {
        memcpy(&reads[i].first, data + 1 + 5 * i, 4);
        reads[i].count = data[5 + 5 * i] % kLargestRead + 1;
    }
    // The set is the host's files: random access reopens them by name.
    IO_Wrapper::setHostDriver(memoryset::files());
    runUntilStop(explore, nullptr);
    runUntilStop(closeAll, nullptr);
    IO_Wrapper::clearHostDriver();
    memoryset::release();
    return 0;
}
