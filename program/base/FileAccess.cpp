// FileAccess.cpp -- file operations by driver or through the mount table.
#include "program/base/FileAccess.h"

#include <cstdlib>

#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/UserInterface.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/Support_Bloc.h"

// Each method sends the call to the dialog's driver when one is set, else to the static IO_Wrapper
// function of the same name, so one caller serves a dialog's filesystem, the host and mount paths
// alike.
bool FileAccess::checkAccess(const char* name, unsigned access)
{
    return driver != nullptr ? driver->checkAccess(name, access)
                             : IO_Wrapper::checkAccess(name, access);
}

IO_File* FileAccess::open(const char* name, unsigned mode)
{
    return driver != nullptr ? driver->openFile(name, mode, nullptr, nullptr)
                             : IO_Wrapper::openFile(name, mode, nullptr, nullptr);
}

bool FileAccess::close(IO_File** file)
{
    return driver != nullptr ? driver->closeFile(file) : IO_Wrapper::closeFile(file);
}

uint64_t FileAccess::freeSize(const char* name)
{
    return driver != nullptr ? driver->getFreeSize(name) : IO_Wrapper::getFreeSize(name);
}

uint64_t FileAccess::totalSize(const char* name)
{
    return driver != nullptr ? driver->getTotalSize(name) : IO_Wrapper::getTotalSize(name);
}

bool FileAccess::remove(const char* name)
{
    return driver != nullptr ? driver->removeFile(name) : IO_Wrapper::removeFile(name);
}

char* FileAccess::errorMessage(const char* format, const char* name)
{
    // The width is taken again at each call from the current screen area.
    unsigned width = messageWidth();
    if (driver != nullptr)
        return driver->formatErrorMessage(format, name, true, width);
    return IO_Wrapper::formatErrorMessage(format, name, true, width);
}

// With no user interface the width is 0; else it is x2 - x1 - 1, so an area from 0 to 80 gives 79,
// and a result of zero or less becomes 0.
unsigned messageWidth()
{
    if (currentUserInterface == nullptr)
        return 0;
    ZoneEcran area = currentUserInterface->getScreenArea();
    int width = area.x2 - area.x1 - 1;
    return width > 0 ? (unsigned)width : 0;
}

// With no driver, or a driver that is not mounted, a copy of name is returned, so the caller frees
// the result in every case.
char* dialogFullPath(IO_Driver* driver, const char* name)
{
    if (driver == nullptr)
        return duplicateString(name);
    uint32_t mountNumber = IO_Wrapper::getMountValue(driver);
    if (mountNumber == IO_Wrapper::kNotMounted)
        return duplicateString(name);
    // When the driver gives no absolute path, name itself follows the mount path; the two are
    // joined with no separator added.
    char* absolute = driver->getAbsolutePath(name);
    char* mountPath = IO_Wrapper::makeMountPath(mountNumber);
    char* full = formatAllocated("%s%s", mountPath, absolute != nullptr ? absolute : name);
    free(mountPath);
    free(absolute);
    return full;
}

bool driverOnSavedElement(IO_Driver* driver, Flux* source)
{
    // The cast below relies on this check: only a sector stream is taken as a Flux_Bloc with a
    // support.
    if (source == nullptr || source->getStreamKind() != Flux::kKindSectors)
        return false;
    // A driver with no support, as on the host, gives false.
    Support_Bloc* support = Driver::supportOf(driver);
    if (support == nullptr)
        return false;
    Support_Bloc* saved = static_cast<Flux_Bloc*>(source)->getSupport();
    // Checked both ways, so a filesystem on a partition of the saved disk and one on a disk
    // holding the saved partition both count.
    return support->usesSupport(saved) || saved->usesSupport(support);
}
