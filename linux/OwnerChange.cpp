// OwnerChange.cpp -- the owner-changing privilege from the effective uid
// and the effective capabilities (capget(2)).
#include "host/OwnerChange.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// The capability is read through the system call: the C library has no
// wrapper for it, and one bit is all that is asked.
static bool hasChownCapability()
{
    struct __user_cap_header_struct header = { _LINUX_CAPABILITY_VERSION_3, 0 };
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_TO_INDEX(CAP_CHOWN)].effective & CAP_TO_MASK(CAP_CHOWN)) != 0;
}

bool mayChangeOwners()
{
    return geteuid() == 0 || hasChownCapability();
}
