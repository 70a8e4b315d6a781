// Support_Octet.cpp -- the store of bytes under a byte stream.
#include "imaging/backup/Support_Octet.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FatalStop.h"

Support_Octet::Support_Octet(uint8_t filesystemType)
    : restoreLimits(nullptr), keptCopy(nullptr), errorCallback(nullptr),
      fatalErrorCallback(nullptr)
{
    // Zeroing the whole header before setting the type keeps every other field, including the
    // option bits, at a known 0 until setHeader or a read replaces it.
    memset(&header, 0, sizeof(header));
    header.filesystemType = filesystemType;
}

Support_Octet::~Support_Octet()
{
    // The record is released with free because setHeader makes it with allocMemory; a parked copy
    // is an object and is deleted.
    free(restoreLimits);
    delete keptCopy;
}

char* Support_Octet::getDescription(int)
{
    return nullptr;
}

void Support_Octet::applyOptions()
{
}

const char* Support_Octet::checkFileCreation(const char*)
{
    return nullptr;
}

const char* Support_Octet::checkRestoreFiles(const StringArray&)
{
    return nullptr;
}

bool Support_Octet::hasRestoreLimits()
{
    return typeHasRestoreLimits(header.filesystemType);
}

void Support_Octet::setHeader(const EnTete::T_Header* newHeader,
                              const EnTete::T_RestoreLimits* record)
{
    // A header passed back from this object's own field is left in place rather than copied onto
    // itself.
    if (newHeader != &header)
        memcpy(&header, newHeader, sizeof(header));
    // A record other than the one held replaces it, so the old one is freed first. Passing
    // getRestoreLimits() back keeps the same block untouched.
    if (record != restoreLimits) {
        free(restoreLimits);
        restoreLimits = nullptr;
    }
    // Asked after the copy: the answer is the new header's.
    if (!hasRestoreLimits()) {
        free(restoreLimits);
        restoreLimits = nullptr;
    } else if (record != nullptr && record != restoreLimits) {
        restoreLimits = static_cast<EnTete::T_RestoreLimits*>(allocMemory(sizeof(*restoreLimits)));
        memcpy(restoreLimits, record, sizeof(*restoreLimits));
    }
}

void Support_Octet::callFonctionErreur(const char* text, uint32_t code) const
{
    if (fatalErrorCallback != nullptr)
        fatalErrorCallback(text, code);
    // Reached only when no callback is set or the callback returns, which keeps the declared
    // noreturn true.
    unexpectedCall("void Support_Octet::callFonctionErreur(const char*, uint32_t) const");
}

bool Support_Octet::keepCopy()
{
    // Only one copy can be parked at a time. Otherwise the work falls to copyState with no
    // destination, which the base refuses.
    if (keptCopy != nullptr)
        return false;
    return copyState(nullptr, this);
}

bool Support_Octet::returnToCopy()
{
    if (keptCopy == nullptr)
        return false;
    // The parked copy is deleted and forgotten whatever copyState answers, so a failed return
    // still leaves keepCopy free to park again.
    bool result = copyState(this, keptCopy);
    delete keptCopy;
    keptCopy = nullptr;
    return result;
}

bool Support_Octet::copyState(Support_Octet* destination, Support_Octet* source)
{
    if (destination == nullptr)
        return false;
    if (destination != source)
        memcpy(&destination->header, &source->header, sizeof(destination->header));
    return true;
}
