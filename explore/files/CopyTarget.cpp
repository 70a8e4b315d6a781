// CopyTarget.cpp -- a copy's calls on its destination directory, straight
// to the checked driver or through the mount table.
#include "explore/files/CopyTarget.h"

#include <cerrno>

#include "explore/files/CopyOperation.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

// A null checked driver sends every call through the mount table.
CopyTarget::CopyTarget(IO_Driver* checked) : driver_(checked)
{
}

bool CopyTarget::askAgainUnlessMissing(bool found)
{
    // No retry is needed when the calls already go through the mount table, or when the name was
    // missing (ENOENT), since a new name lies on the directory's device. Otherwise, whether the
    // name was found or another error occurred, the direct driver is dropped for good and the
    // caller looks again.
    if (driver_ == nullptr || (!found && driver_->errorCode == ENOENT))
        return false;
    driver_ = nullptr;
    return true;
}

char* CopyTarget::getCurrentDirectory()
{
    return driver_ != nullptr ? driver_->getCurrentDirectory() : IO_Wrapper::getCurrentDirectory();
}

unsigned CopyTarget::getCapabilities()
{
    return driver_ != nullptr ? driver_->getCapabilities() : IO_Wrapper::getCapabilities(".");
}

bool CopyTarget::longNamesAllowed()
{
    return driver_ != nullptr ? driver_->longNames : IO_Wrapper::longNamesAllowed(".");
}

uint64_t CopyTarget::getFreeSize()
{
    return driver_ != nullptr ? driver_->getFreeSize(".") : IO_Wrapper::getFreeSize(".");
}

uint32_t CopyTarget::getBlockSize()
{
    return driver_ != nullptr ? driver_->getBlockSize(".") : IO_Wrapper::getBlockSize(".");
}

IO_File* CopyTarget::open(const char* name, unsigned mode, IO_DirEntry::T_FileType type,
                          const char* shortName)
{
    if (driver_ == nullptr)
        return IO_Wrapper::open(name, mode, type, nullptr, nullptr, shortName);
    IO_File* file = driver_->open(name, mode, type, nullptr, nullptr, shortName);
    // The marks the mount table leaves after an open that may write.
    if (file != nullptr && mode != kOpenRead)
        IO_Wrapper::markPathDriveLetter(driver_, name);
    return file;
}

bool CopyTarget::setRights(const char* name, const IO_FileRights* rights)
{
    return driver_ != nullptr ? driver_->setRights(name, rights)
                              : IO_Wrapper::setRights(name, rights);
}

bool CopyTarget::checkAccess(const char* name, unsigned access)
{
    return driver_ != nullptr ? driver_->checkAccess(name, access)
                              : IO_Wrapper::checkAccess(name, access);
}

bool CopyTarget::makeDirectory(const char* name, const char* shortName)
{
    if (driver_ == nullptr)
        return IO_Wrapper::makeDirectory(name, nullptr, shortName);
    // A failed makeDirectory returns before marking anything.
    if (!driver_->makeDirectory(name, nullptr, shortName))
        return false;
    IO_Wrapper::markPathDriveLetter(driver_, name);
    return true;
}

IO_Dir* CopyTarget::openDirectory(const char* name)
{
    return driver_ != nullptr ? driver_->openDirectory(name) : IO_Wrapper::openDirectory(name);
}

// The checked driver is the current one already, which the mount table
// would make current again.
bool CopyTarget::changeDirectory(const char* name)
{
    return driver_ != nullptr ? driver_->changeDirectory(name)
                              : IO_Wrapper::changeDirectory(name);
}

int CopyTarget::getErrorCode()
{
    // The error comes from whichever route the last call took; once askAgainUnlessMissing drops
    // the driver, this is the mount table's error.
    return driver_ != nullptr ? driver_->errorCode : IO_Wrapper::getErrorCode();
}

bool CopyTarget::reportError(const char* format, const char* shownName)
{
    // The report is built from the same route's error as getErrorCode.
    return driver_ != nullptr ? reportDriverError(driver_, format, shownName)
                              : reportWrapperError(format, shownName);
}
