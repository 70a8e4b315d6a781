// StartupMounts.h -- the filesystems an options file asks to mount
// ("mount="), made before the action runs.
#ifndef TARVELKIT_PROGRAM_MARKER_STARTUP_MOUNTS_H
#define TARVELKIT_PROGRAM_MARKER_STARTUP_MOUNTS_H

// Mounts every "mount=" description under its own number, once per run and
// only while the interface offers mounts. Each failure is shown and its
// description leaves the options; the run goes on.
void mountFromOptions();

#endif
