// PendingServicesStub.h -- stand-in for the resident-driver query of the
// imaging core until it lands; removed then.
#ifndef TARVELKIT_PROGRAM_PENDING_SERVICES_STUB_H
#define TARVELKIT_PROGRAM_PENDING_SERVICES_STUB_H

// False: no resident driver exists in this build.
bool isResidentDriverLoaded();

#endif
