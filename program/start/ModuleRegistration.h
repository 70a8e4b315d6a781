// ModuleRegistration.h -- the start-up registrations of the program's
// modules: support kinds, filesystem drivers, stream creators, actions.
#ifndef TARVELKIT_PROGRAM_START_MODULE_REGISTRATION_H
#define TARVELKIT_PROGRAM_START_MODULE_REGISTRATION_H

// The support kinds (disks, floppies, device list, raw-file list).
void registerSupportKinds();
// The filesystem drivers: the host's, then FAT12/16/32, NTFS and ext2.
void registerFilesystemDrivers();
// The stream creators: whole support, first sectors, partition table, then
// the filesystem save streams.
void registerStreamCreators();
// The functions of the actions in the dispatch table.
void registerActions();

#endif
