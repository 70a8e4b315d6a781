// Fichier_Driver.cpp -- close and flush rules of the files of a driver over
// a support.
#include "filesystems/driver/Fichier_Driver.h"

#include "filesystems/driver/Driver.h"
#include "imaging/io/IoCodes.h"

Fichier_Driver::Fichier_Driver(Driver* driver_, unsigned openMode_)
    : IO_File(driver_, openMode_), operationDepth(0), entryDirty(false)
{
}

Fichier_Driver::~Fichier_Driver()
{
}

Driver* Fichier_Driver::getDriver() const
{
    return static_cast<Driver*>(driver);
}

bool Fichier_Driver::flush()
{
    if (failIfClosed())
        return false;
    driver->clearError();
    // A flush in the middle of a change of this file writes a state that
    // the change has not finished: the volume must stay marked.
    if (operationDepth != 0)
        getDriver()->markModified();
    // The data reach the medium before the entry that points at them:
    // a power cut leaves the old entry, or the new one over whole data.
    if (entryDirty && !getDriver()->syncSupport()) {
        driver->errorCode = kDriverSyncFailed;
        return false;
    }
    return true;
}

bool Fichier_Driver::truncate()
{
    driver->errorCode = kIoInvalidOpenMode;
    return false;
}

bool Fichier_Driver::close()
{
    if (failIfClosed())
        return false;
    bool flushed = flush();
    closed = true;
    return flushed;
}
