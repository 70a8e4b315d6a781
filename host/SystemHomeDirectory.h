// SystemHomeDirectory.h -- where the running system keeps its own files,
// which a marker file records for the drive that holds them.
#ifndef TARVELKIT_HOST_SYSTEM_HOME_DIRECTORY_H
#define TARVELKIT_HOST_SYSTEM_HOME_DIRECTORY_H

// The system's own directory as a host path (the Windows directory), owned
// by the C allocator; null where the system names none (Linux) or cannot
// tell.
char* systemHomeDirectory();

#endif
