// SupportVolumeLabel.cpp -- the label of the filesystem on a support,
// asked of the filesystem's driver once and cached.
#include "imaging/supports/Support_Bloc.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"

char* Support_Bloc::getVolumeLabel()
{
    if (labelLookedUp)
        return volumeLabel != nullptr ? duplicateString(volumeLabel) : nullptr;
    // A support that carries the names of sub-supports (a partitioned
    // disk) holds no filesystem of its own.
    for (size_t i = 0; i < ownNames.getSize(); ++i) {
        if (!ownNames[i]) {
            labelLookedUp = true;
            return nullptr;
        }
    }

    // Read-only for the time of the lookup, so that a driver made here
    // never opens the support for writing.
    bool wasWritable = writable;
    writable = false;
    IO_Driver* driver = nullptr;
    if (IO_Wrapper::isSupportMountedElsewhere(this, &driver)) {
        // that driver, with a use taken for us
    } else if (IO_Wrapper::isSupportInUse(this, true)) {
        // a stream writes it: try again next time
        driver = nullptr;
    } else {
        driver = DriverManager::findDriverForSupport(this, false, nullptr);
        labelLookedUp = true;
    }
    if (driver != nullptr) {
        free(volumeLabel);
        volumeLabel = driver->getVolumeName(nullptr);
        labelLookedUp = true;
        driver->release();
    }
    writable = wasWritable;
    return volumeLabel != nullptr ? duplicateString(volumeLabel) : nullptr;
}
