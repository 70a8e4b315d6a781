// CopyTarget.cpp -- a copy's calls on its destination directory, straight
// to the checked driver or through the mount table.
#include "explore/files/CopyTarget.h"

#include "explore/files/CopyOperation.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

CopyTarget::CopyTarget(IO_Driver* checked) : driver_(checked)
{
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

int CopyTarget::getErrorCode()
{
    return driver_ != nullptr ? driver_->errorCode : IO_Wrapper::getErrorCode();
}

bool CopyTarget::reportError(const char* format, const char* shownName)
{
    return driver_ != nullptr ? reportDriverError(driver_, format, shownName)
                              : reportWrapperError(format, shownName);
}
