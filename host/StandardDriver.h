// StandardDriver.h -- the host filesystem driver (kind 0), which the platform
// layer provides.
#ifndef TARVELKIT_HOST_STANDARD_DRIVER_H
#define TARVELKIT_HOST_STANDARD_DRIVER_H

// Registers the creator of driver kind 0 with the driver manager.
void registerStandardDriver();

#endif
