// MountPathForm.cpp -- the wrapper's state as the path forms see it, and
// the wrapper's operations that the form decides.
#include "imaging/io/MountPathForm.h"

// The function-local static is built once, by the first caller, through newSystemMountPathForm;
// every later call returns that same pointer.
MountPathForm* systemMountPathForm()
{
    static MountPathForm* form = newSystemMountPathForm();
    return form;
}

// These protected helpers only forward to IO_Wrapper, with no checks of their own, so a form's
// behaviour is exactly the wrapper's.
IO_Driver* MountPathForm::hostDriver()
{
    return IO_Wrapper::hostDriver;
}

void MountPathForm::setError(int code)
{
    IO_Wrapper::setError(code);
}

IO_Driver* MountPathForm::findMountedDriver(uint32_t mountNumber)
{
    return IO_Wrapper::findMountedDriver(mountNumber);
}

Support_Bloc* MountPathForm::supportOf(IO_Driver* driver)
{
    return IO_Wrapper::supportOf(driver);
}

IO_Wrapper::T_MountTable& MountPathForm::mountTable()
{
    return IO_Wrapper::mountTable();
}

bool MountPathForm::supportHasName(IO_Driver* driver, const char* device)
{
    return IO_Wrapper::supportHasName(driver, device);
}

char* MountPathForm::firstSupportName(IO_Driver* driver)
{
    return IO_Wrapper::firstSupportName(driver);
}

// Each IO_Wrapper operation from here on delegates to the single system form, so whichever runs
// first creates it.
void IO_Wrapper::initialise()
{
    systemMountPathForm()->initialise();
}

const char* IO_Wrapper::hostErrorText(int code)
{
    return systemMountPathForm()->hostErrorText(code);
}

char* IO_Wrapper::makeMountPath(uint32_t mountNumber)
{
    return systemMountPathForm()->makeMountPath(mountNumber);
}

// getDriverForPath ignores the bool returned here and tests only the driver written through
// *driver.
bool IO_Wrapper::resolveMountedPath(const char* path, IO_Driver** driver, uint64_t* offset)
{
    return systemMountPathForm()->resolveMountedPath(path, driver, offset);
}

int IO_Wrapper::changeRefusal(IO_Driver* driver, const char* path)
{
    return systemMountPathForm()->changeRefusal(driver, path);
}

char* IO_Wrapper::deviceOfPath(const char* path)
{
    return systemMountPathForm()->deviceOfPath(path);
}

char* IO_Wrapper::getRootOf(const char* path, char** canonical)
{
    return systemMountPathForm()->getRootOf(path, canonical);
}

bool IO_Wrapper::isSupportSystemMounted(Support_Bloc* support)
{
    return systemMountPathForm()->isSupportSystemMounted(support);
}

// Reached from markChange and markOpen, only after a change or a writing open has succeeded.
void IO_Wrapper::markPathDriveLetter(IO_Driver* driver, const char* path)
{
    systemMountPathForm()->markPathDriveLetter(driver, path);
}

bool IO_Wrapper::isHostDriveMarked()
{
    return systemMountPathForm()->isHostDriveMarked();
}

char* IO_Wrapper::getCurrentRoot()
{
    return systemMountPathForm()->getCurrentRoot();
}

void IO_Wrapper::makeAbsolutePath(char** path)
{
    systemMountPathForm()->makeAbsolutePath(path);
}
