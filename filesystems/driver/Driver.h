// Driver.h -- a filesystem driver over a support: the common base of the
// FAT, NTFS and ext2 drivers, which holds the support it works on.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_DRIVER_H
#define TARVELKIT_FILESYSTEMS_DRIVER_DRIVER_H

#include "imaging/io/IO_Driver.h"

class Support_Bloc;

// The driver holds one use of its support for each use held on it: a new
// driver holds one of each, acquire takes one more of each, and a release
// that leaves the driver alive gives one back. The last use goes with the
// driver's destructor. A driver may work on no support (tests).
class Driver : public IO_Driver
{
public:
    // kind: 1-5. Takes a use of support (may be null).
    Driver(int kind, Support_Bloc* support);
    ~Driver() override;

    IO_Driver* acquire() override;
    bool release() override;
    // support, for the kinds of the filesystem drivers only.
    Support_Bloc* getSupport() override;

    // The support of driver when it is a driver over a support, else null
    // (the host driver, any driver of another class).
    static Support_Bloc* supportOf(IO_Driver* driver);

    Support_Bloc* support;   // the driver holds uses of it, see above
};

#endif
