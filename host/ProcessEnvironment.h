// ProcessEnvironment.h -- the process environment as a whole, for the
// explore language, whose variables start as a copy of it.
#ifndef TARVELKIT_HOST_PROCESS_ENVIRONMENT_H
#define TARVELKIT_HOST_PROCESS_ENVIRONMENT_H

// The entries NAME=VALUE, ended by a null; owned by the system, valid
// until the environment changes.
const char* const* processEnvironment();

#endif
