// Ext2DirHash.h -- the name hashes of hashed ext2 directories: legacy,
// half-MD4 and TEA, each over signed or unsigned characters.
#ifndef TARVELKIT_FILESYSTEMS_EXT2_EXT2_DIR_HASH_H
#define TARVELKIT_FILESYSTEMS_EXT2_EXT2_DIR_HASH_H

#include <cstddef>
#include <cstdint>

enum Ext2HashVersion : uint32_t {
    kExt2HashLegacy = 0,
    kExt2HashHalfMd4 = 1,
    kExt2HashTea = 2,
    kExt2HashUnsignedShift = 3   // added for the unsigned-character variants
};

uint32_t legacyHash(const unsigned char* name, size_t length, bool unsignedChars);
// Packs up to 4 x words bytes of name into words 32-bit values.
void hashNameBuffer(const unsigned char* name, size_t length, uint32_t* buffer, int words,
                    bool unsignedChars);
void teaTransform(uint32_t buffer[4], const uint32_t input[4]);
void halfMd4Transform(uint32_t buffer[4], const uint32_t input[8]);
// The hash (low bit clear) of version 0-5 with seed (the four default words
// when seed is all zero).
uint32_t ext2NameHash(uint32_t version, const uint32_t seed[4], const unsigned char* name,
                      size_t length);

#endif
