// ResidentDriverStub.h -- stand-in for the resident-driver query of the
// imaging core until it lands; removed then.
#ifndef TARVELKIT_PROGRAM_RESIDENT_DRIVER_STUB_H
#define TARVELKIT_PROGRAM_RESIDENT_DRIVER_STUB_H

// False: no resident driver exists in this build.
bool isResidentDriverLoaded();

#endif
