// NtfsStreamRegistration.h -- the NTFS save stream's creator.
#ifndef TARVELKIT_FILESYSTEMS_NTFS_NTFS_STREAM_REGISTRATION_H
#define TARVELKIT_FILESYSTEMS_NTFS_NTFS_STREAM_REGISTRATION_H

#include <cstdint>

class Flux_Bloc;
class Support_Bloc;

Flux_Bloc* createNtfsStream(Support_Bloc* support, bool reading, bool sameDescription,
                            uint64_t maximumSize);
// Fills FluxCreators::ntfs.
void registerNtfsStream();

#endif
