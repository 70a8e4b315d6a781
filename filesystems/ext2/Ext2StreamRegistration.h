// Ext2StreamRegistration.h -- the ext2 save stream's creator.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_STREAM_REGISTRATION_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_STREAM_REGISTRATION_H

#include <cstdint>

class Flux_Bloc;
class Support_Bloc;

// For reading, null when the stream does not open at creation (the stream is deleted); a writing
// stream is returned unopened.
Flux_Bloc* createExt2Stream(Support_Bloc* support, bool reading, bool sameDescription,
                            uint64_t minimumSize, uint64_t maximumSize);
// Fills FluxCreators::ext2.
void registerExt2Stream();

#endif
