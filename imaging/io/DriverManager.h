// DriverManager.h -- the registry of the running program's filesystem
// drivers and of their uses.
#ifndef TARVELKIT_IMAGING_IO_DRIVER_MANAGER_H
#define TARVELKIT_IMAGING_IO_DRIVER_MANAGER_H

#include <cstddef>

#include "foundation/BasicArray.h"

class IO_Driver;

// No instances: the state is global and the operations static.
//
// Only the use counts live here so far; the driver-type table, getDriver,
// findDriverForSupport, getHostDriver and the end-of-run flush belong to
// this class too and join it next.
class DriverManager
{
public:
    // One entry of the driver list, in order of creation.
    struct T_ListeDriver
    {
        IO_Driver* driver;
        int uses;
    };
    typedef BasicArray<T_ListeDriver, const T_ListeDriver> T_DriverList;

    // Appends {driver, 1}; called only by the IO_Driver constructor.
    static void registerDriver(IO_Driver* driver);
    // Position of the driver in the list, the list's size when absent.
    static size_t findDriver(IO_Driver* driver);
    // One more use; nothing for a driver that is not listed.
    static void acquire(IO_Driver* driver);
    // One use less. True when the driver has been deleted: at its last use,
    // or at once when it is not listed. Null answers true.
    static bool release(IO_Driver* driver);

private:
    // Made on first use and never destroyed, so exit functions that run
    // after static destruction still find it.
    static T_DriverList& driverList();
};

#endif
