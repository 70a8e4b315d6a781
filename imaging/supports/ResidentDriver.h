// ResidentDriver.h -- the calls that would reach a resident driver
// presenting a simulated element as a drive. No such driver exists in this
// build: it is never loaded and the calls do nothing.
#ifndef TARVELKIT_IMAGING_SUPPORTS_RESIDENT_DRIVER_H
#define TARVELKIT_IMAGING_SUPPORTS_RESIDENT_DRIVER_H

namespace Simul {
class T_ElementSimule;
}

// False.
bool isResidentDriverLoaded();
// Before an element is handed to the driver, and when the user asks it to
// stop simulating.
void stopResidentDriverSimulation();
// Once "Simulate an element." has prepared its element.
void endElementSimulation(Simul::T_ElementSimule* element);

#endif
