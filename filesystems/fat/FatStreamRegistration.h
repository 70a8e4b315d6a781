// FatStreamRegistration.h -- the FAT12, FAT16 and FAT32 save streams in the
// stream registry.
#ifndef TARVELKIT_FILESYSTEMS_FAT_FAT_STREAM_REGISTRATION_H
#define TARVELKIT_FILESYSTEMS_FAT_FAT_STREAM_REGISTRATION_H

#include <cstdint>

class Flux_Bloc;
class Support_Bloc;

// The creators: a save stream only on a support whose FAT driver of that
// width opens (else null); a restore stream always, its driver opened when
// the system area has been written.
Flux_Bloc* createFat12Stream(Support_Bloc* support, bool reading, bool sameDescription,
                             uint64_t minimumSize, uint64_t maximumSize);
Flux_Bloc* createFat16Stream(Support_Bloc* support, bool reading, bool sameDescription,
                             uint64_t minimumSize, uint64_t maximumSize);
Flux_Bloc* createFat32Stream(Support_Bloc* support, bool reading, bool sameDescription,
                             uint64_t minimumSize, uint64_t maximumSize);

void registerFat12Stream();
void registerFat16Stream();
void registerFat32Stream();

#endif
