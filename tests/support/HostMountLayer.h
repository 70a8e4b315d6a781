// HostMountLayer.h -- the host driver recorded in the mount layer as the
// program sets it up at start, for the screen probe and the benchmarks
// that run the windows over real host files. Header only: the probe links
// no test code.
#ifndef TARVELKIT_TESTS_SUPPORT_HOST_MOUNT_LAYER_H
#define TARVELKIT_TESTS_SUPPORT_HOST_MOUNT_LAYER_H

#include "host/StandardDriver.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"

// The mount layer keeps its own use of the host driver.
inline void installHostMountLayer()
{
    registerStandardDriver();
    DriverManager::install();
    IO_Wrapper::initialise();
    IO_Driver* host = DriverManager::getHostDriver();
    IO_Wrapper::setHostDriver(host);
    if (host != nullptr)
        host->release();
}

#endif
