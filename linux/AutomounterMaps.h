// AutomounterMaps.h -- the devices that the automounter's maps mount.
#ifndef TARVELKIT_LINUX_AUTOMOUNTER_MAPS_H
#define TARVELKIT_LINUX_AUTOMOUNTER_MAPS_H

#include "foundation/StringArray.h"

// Reads the master map and the file maps it names, and appends to list
// the canonical path of every device location (":/dev/...") that the list
// does not hold yet. Maps that cannot be read are skipped.
void addAutomounterDevices(StringArray& list);

#endif
