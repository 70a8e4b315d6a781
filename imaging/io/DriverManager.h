// DriverManager.h -- the registry of the running program's filesystem
// drivers and of their uses.
#ifndef TARVELKIT_IMAGING_IO_DRIVER_MANAGER_H
#define TARVELKIT_IMAGING_IO_DRIVER_MANAGER_H

#include <cstddef>

#include "foundation/BasicArray.h"

class IO_Driver;
class IO_DriverCreateParam;
class Support_Bloc;

// No instances: the state is global and the operations static.
//
// Only the use counts live here so far; the driver-type table, getDriver,
// getHostDriver and the end-of-run flush belong to this class too and join
// it next. Until the filesystem drivers join, the two support lookups
// answer as when no driver works on any support.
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

    // Position of the first filesystem driver (kinds 1-5) on support; the
    // list's size when there is none.
    static size_t findDriverOfSupport(Support_Bloc* support);
    // The driver of support, existing or found by trying every kind, with
    // a use taken; null when none recognises it. needFullSupport asks for a
    // driver that handles every feature of its filesystem, else reading.
    static IO_Driver* findDriverForSupport(Support_Bloc* support, bool needFullSupport,
                                           IO_DriverCreateParam* param);

private:
    // Made on first use and never destroyed, so exit functions that run
    // after static destruction still find it.
    static T_DriverList& driverList();
};

#endif
