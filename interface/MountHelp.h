// MountHelp.h -- the help a file choice that offers to mount a partition
// adds to its own: what mounting does and how the mounted partition is then
// named, which depends on the system. The platform layer defines it.
#ifndef TARVELKIT_INTERFACE_MOUNT_HELP_H
#define TARVELKIT_INTERFACE_MOUNT_HELP_H

// The text in the running language; it lives as long as the program.
const char* mountHelpText();

#endif
