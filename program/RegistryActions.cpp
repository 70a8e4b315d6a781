// RegistryActions.cpp -- the registry actions in the dispatch table.
#include "program/RegistryActions.h"

#include "program/ActionDispatch.h"
#include "program/BootConfigurationUpdate.h"
#include "program/MountedDevicesUpdate.h"

namespace {

const int kActionMountedDevices = 6;
const int kActionBootConfiguration = 7;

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
