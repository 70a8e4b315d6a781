// VolumeFunctions.h -- the kernel32 volume functions that not every Windows
// has, bound by name where the build must run without them.
#ifndef TARVELKIT_WINDOWS_DEVICES_VOLUME_FUNCTIONS_H
#define TARVELKIT_WINDOWS_DEVICES_VOLUME_FUNCTIONS_H

#include <windows.h>

// Binds the functions on the first call (FindFirstVolumeA, FindNextVolumeA
// and FindVolumeClose all three or none; GetDiskFreeSpaceExA, and in the
// 32-bit build GetVolumePathNamesForVolumeNameA, each on its own); later
// calls do nothing, a failure is not retried.
void bindVolumeFunctions();

// Exit function: lets kernel32 go when it was loaded.
void unbindVolumeFunctions();

// The volume search. Where a function is missing, findFirstVolume answers
// INVALID_HANDLE_VALUE, findNextVolume and getVolumePathNames false, and
// findVolumeClose does nothing: the search simply finds no volume.
HANDLE findFirstVolume(char* buffer, DWORD size);
bool findNextVolume(HANDLE search, char* buffer, DWORD size);
void findVolumeClose(HANDLE search);
bool getVolumePathNames(const char* volumeName, char* buffer, DWORD size, DWORD* returnedLength);

// GetDiskFreeSpaceExA when the system has it (after binding); false when it
// is missing or fails.
bool diskFreeSpaceEx(const char* root, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total);

#endif
