// BackupSetFiles.cpp -- test stand-ins for the program's numbered backup
// files.
#include "support/BackupSetFiles.h"

#include <cstdio>
#include <cstring>

#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"

namespace testset {

namespace {
// The callbacks receive only the Fichier, so they take the name and size limit from these, as
// configure set them.
std::string setBase;
uint32_t setMaxSize = 0;
}  // namespace

// Shared with the tests, which read the counts and texts after a run. configure clears both.
int fileChanges = 0;
std::vector<std::string> messages;

void configure(const std::string& base, uint32_t maxFileSize)
{
    setBase = base;
    setMaxSize = maxFileSize;
    fileChanges = 0;
    messages.clear();
}

std::string fileName(uint32_t index)
{
    char suffix[16];
    // The width is a minimum: index 7 gives ".007" and index 1000 gives ".1000". Sixteen bytes
    // hold any uint32_t index.
    snprintf(suffix, sizeof(suffix), ".%03u", index);
    return setBase + suffix;
}

int createNextFile(Fichier* set)
{
    std::string name = fileName(set->getFileIndex());
    IO_File* file = IO_Wrapper::openFile(name.c_str(), 4, nullptr, nullptr);
    set->setCurrentFile(name.c_str(), file);
    // Each new file gets the same size limit as the first one.
    set->setDataSize(setMaxSize);
    return 0;
}

int openNextFile(Fichier* set)
{
    std::string name = fileName(set->getFileIndex());
    IO_File* file = IO_Wrapper::openFile(name.c_str(), 0, nullptr, nullptr);
    // Stays empty when the file is accepted. Each failing step sets a single reason and skips the
    // steps after it.
    std::string refusal;
    if (file == nullptr) {
        refusal = "cannot be opened";
    } else {
        set->setCurrentFile(name.c_str(), file);
        EnTete::T_Header header;
        bool recordPresent;
        if (!set->readHeader(&header, nullptr)) {
            refusal = "header cannot be read";
        } else {
            // The file's header is checked against its size and the set's current header. Once
            // accepted, the file's header replaces the current one, with no record.
            int code = checkHeader(file->getSize(), &set->getHeader(), header, &recordPresent);
            if (code != 0)
                refusal = headerErrorText(code);
            else
                set->setHeader(&header, nullptr);
        }
    }
    if (!refusal.empty()) {
        char text[200];
        snprintf(text, sizeof(text), "file %u refused: %s", set->getFileIndex(), refusal.c_str());
        // The refusal goes out through the set's error callback. The function returns 0 whether
        // the file was accepted or refused.
        set->callFonctionErreur(text, 0);
    }
    return 0;
}

int countFileChange(Fichier*)
{
    ++fileChanges;
    return 0;
}

void keepMessage(const char* text)
{
    messages.push_back(text);
}

Fichier* createWritingSet(uint8_t filesystemType)
{
    std::string name = fileName(0);
    IO_File* file = IO_Wrapper::openFile(name.c_str(), 4, nullptr, nullptr);
    if (file == nullptr)
        return nullptr;
    // The writing set counts no file changes. Only openReadingSet passes countFileChange.
    Fichier* set = new Fichier(filesystemType, name.c_str(), file, createNextFile, keepMessage, nullptr);
    set->setDataSize(setMaxSize);
    return set;
}

Fichier* openReadingSet(int* code)
{
    std::string name = fileName(0);
    IO_File* file = IO_Wrapper::openFile(name.c_str(), 0, nullptr, nullptr);
    if (file == nullptr) {
        if (code != nullptr)
            *code = EnTete::kHeaderAccessError;
        return nullptr;
    }
    Fichier* set = new Fichier(0, name.c_str(), file, openNextFile, keepMessage, countFileChange);
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;
    bool recordPresent = false;
    // Starts as the access error, so a header that cannot be read returns kHeaderAccessError.
    int result = EnTete::kHeaderAccessError;
    if (set->readHeader(&header, &record))
        result = checkHeader(file->getSize(), nullptr, header, &recordPresent);
    if (result == 0 && recordPresent)
        result = checkRecordCrc(&record);
    if (code != nullptr)
        *code = result;
    if (result != 0) {
        // On any refusal the set is deleted and only the code reaches the caller.
        delete set;
        return nullptr;
    }
    set->setHeader(&header, recordPresent ? &record : nullptr);
    return set;
}

void makeElementHeader(uint8_t filesystemType, EnTete::T_Header* header,
                       EnTete::T_RestoreLimits* record)
{
    memset(header, 0, sizeof(*header));
    memset(record, 0, sizeof(*record));
    header->filesystemType = filesystemType;
    header->supportType = EnTete::kSupportDisk;
    header->diskNumber = 0x80;
    header->diskDescription.lastHead = 15;
    header->diskDescription.lastCylinder = 1023;
    header->diskDescription.sectorsPerTrack = 63;
    header->diskDescription.diskSectorCount = 16450560;
    header->diskDescription.bytesPerSector = 512;
    // The restore limits are filled only for types that have them. The CRC is set either way, so
    // an all-zero record still carries a valid CRC.
    if (typeHasRestoreLimits(filesystemType)) {
        record->minimumSize = 2048;
        record->maximumSize = 16450560;
    }
    setRecordCrc(record);
}

}  // namespace testset
