// HostFamily.cpp -- the Linux builds.
#include "host/HostFamily.h"

HostFamily hostFamily() { return kHostFamilyLinux; }

bool ntfsFilesActionOffered() { return true; }
