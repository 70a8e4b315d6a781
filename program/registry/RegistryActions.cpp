// RegistryActions.cpp -- the registry actions in the dispatch table.
#include "program/registry/RegistryActions.h"

#include "program/base/ActionNumbers.h"
#include "program/registry/BootConfigurationUpdate.h"
#include "program/registry/MountedDevicesUpdate.h"
#include "program/run/ActionDispatch.h"

namespace {

// Each ends as a success once it returns: its failures stop the run.
bool mountedDevicesAction(int)
{
    updateMountedDevices();
    return true;
}

bool bootConfigurationAction(int)
{
    updateBootConfiguration();
    return true;
}

}  // namespace

void registerRegistryActions()
{
    registerActionFunction(kActionMountedDevices, mountedDevicesAction);
    registerActionFunction(kActionBootConfiguration, bootConfigurationAction);
}
